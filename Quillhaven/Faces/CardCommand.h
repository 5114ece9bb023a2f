#pragma once

#include "Session/BuildAction.h"
#include "Session/CommandID.h"

#include <QString>
#include <QUuid>

#include <optional>

namespace qh {

class ProjectSession;

// What a press on a canvas card asks the session for: the operation, the card and, for
// doors, the door with the modifier keys read at the press (Alt: the deeper model; Ctrl:
// a web search).
struct CardCommand {
    enum class Kind {
        ChooseDoor, // walk a door
        RemoveDoor,
        BackToFork,
        OpenOwnDoor, // commit the draft, select and focus the card, open its own-door field
        AddDoor, // the own-door field sent its text
        TryWays, // the own-door field's "3 ways"
        CloseOwnDoor,
        ToggleExpanded,
        ToggleKeep,
        DealFromSource,
        DealOpening,
        DealAnotherDirection,
        TurnOver,
        Build, // a build card's control: `action` on its run
    };

    Kind kind = Kind::ToggleKeep;
    QUuid card;
    QUuid door;
    bool deep = false;
    bool web = false;
    QString text;
    BuildAction::Kind action = BuildAction::Kind::Reveal;

    // The command of the list a build card's control runs; none for the actions that
    // carry words, which come from elsewhere.
    static std::optional<CommandID> commandOf(BuildAction::Kind action);

    // Carries the command out on the session. False for trying three ways, which the
    // session does not offer yet; the caller hands it on.
    bool apply(ProjectSession& session) const;

    bool operator==(const CardCommand&) const = default;
};

} // namespace qh
