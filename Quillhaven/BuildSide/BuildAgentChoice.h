#pragma once

#include "Model/AgentKind.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

namespace qh {

class Preferences;

// Which agent program a build of a deck runs, and where that program is: the agent asked
// for when its program is installed, else the deck's, else the person's. Only Claude
// Code and Codex build: a deck that names another counts as naming none, and the stored
// value is left as it is. The start of a build and the build panel both ask here.
class BuildAgentChoice final {
public:
    // Hears the agent with its program, or nothing when no builder is installed; and
    // whether the agent asked for was passed over (its conversation can't continue).
    using Found = std::function<void(const std::optional<std::pair<AgentKind, QString>>&, bool passedOver)>;

    // Answers on this thread while `receiver` lives, maybe at once. `toStart` is for a run
    // about to start: a remembered program no longer where it was is looked for again.
    static void find(Preferences& prefs, std::optional<AgentKind> deckAgent, std::optional<AgentKind> asked,
        QObject* receiver, Found found, bool toStart = false);
    static bool builds(AgentKind kind);
};

} // namespace qh
