#pragma once

#include "Model/AgentKind.h"

#include <QObject>
#include <QString>

#include <optional>

namespace qh {

class Preferences;

// What the build views show of the agent programs, without ever waiting: a program not
// yet looked for since the last "Check again" is looked for on a worker and reads as
// still looking until the answer is kept; `changed` then tells the view to read again.
// The views ask from their own refresh, never while they paint. GUI thread only.
class BuildAgentLookup final : public QObject {
    Q_OBJECT

public:
    // A program as far as it is known.
    struct Presence {
        bool known = false;
        std::optional<QString> path; // none while unknown, or when missing
        bool operator==(const Presence&) const = default;
    };

    // The agent that builds for a deck.
    struct Builder {
        enum class State {
            Looking, // a program that decides it is still being looked for
            None, // no agent that can build: none chosen, none installed, or a non-builder
            Missing, // the agent that builds is chosen but its program isn't installed
            Ready, // the agent that builds, installed
        };
        State state = State::Looking;
        // The agent when it is known: the deck's own or the settings' (Gemini CLI too);
        // none while looking or when nothing is chosen or installed.
        std::optional<AgentKind> agent;
        std::optional<QString> path; // when ready
        bool operator==(const Builder&) const = default;
    };

    explicit BuildAgentLookup(Preferences& prefs, QObject* parent = nullptr);

    Preferences& prefs() const { return m_prefs; }

    // Starts a look-up when the program isn't known yet.
    Presence presence(AgentKind kind);
    // The deck's own agent when it has one, else the person's choice (installed or not),
    // else the card-writing program when it can build and is installed, else the first
    // installed builder. An agent that can't build counts as none.
    Builder builderFor(const std::optional<AgentKind>& own);
    // The settings' agent alone, as a deck without its own has it.
    Builder builder() { return builderFor(std::nullopt); }

    static bool canBuild(AgentKind kind);

Q_SIGNALS:
    // Something read here may read differently now.
    void changed();

private:
    Preferences& m_prefs;
};

} // namespace qh
