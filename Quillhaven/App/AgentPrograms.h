#pragma once

#include "Model/AgentKind.h"
#include "Providers/AIProvider.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace qh {

// How the settings reach the coding-agent programs: where a program is installed, and a
// provider that runs it to write cards. Handed in by whoever builds the settings, so
// tests can fake both.
struct AgentPrograms {
    // The path of the program's executable, or nothing when it is not installed. It may
    // search the file system; callers keep what it finds.
    std::function<std::optional<QString>(AgentKind)> find;

    // A provider that runs the program at `program` once per request; a blank model
    // stands for the program's own default, and the effort is "low" or "medium".
    std::function<std::shared_ptr<const AIProvider>(
        AgentKind kind, const QString& program, const QString& model, const QString& reasoningEffort)>
        makeProvider;

    // Reads again where programs are looked for (the login shell's PATH), on a worker;
    // `done` runs on `context`'s thread, while it lives, once lookups see the new answer.
    // Empty when there is nothing to read again.
    std::function<void(QObject* context, std::function<void()> done)> relearn;

    // Finds no program, so no agent provider is ever made.
    static AgentPrograms none();

    // The programs installed on this computer, found through the login shell's PATH, and
    // providers that run them. Making it starts working out that PATH on a worker thread;
    // until it is known, lookups search the usual folders and never wait, and `known`
    // runs on `context`'s thread (while it lives) once the PATH is known, so lookups can
    // be made again. `relearn` reads the PATH afresh.
    static AgentPrograms installed(QObject* context = nullptr, std::function<void()> known = {});

    // The card writer that runs the program; a blank model is the program's own default.
    static std::shared_ptr<const AIProvider> makeAgentProvider(
        AgentKind kind, const QString& program, const QString& model, const QString& reasoningEffort);
};

} // namespace qh
