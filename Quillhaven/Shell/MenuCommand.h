#pragma once

#include <QString>

namespace qh {

class ProjectSession;

// The commands of the menu bar that depend on the open deck.
enum class MenuCommand {
    // File, Edit and View
    Export,
    DeleteSelectedCards,
    TidyUp,
    // Card
    Open,
    TurnOver,
    Keep,
    Reply,
    AddOwnDoor,
    DealDifferentDoors,
    MarkDecision,
    MakeGroundRule,
    SetAside,
    CollapseBranch,
    FrameBranch,
    WriteNewCard,
    DealAnotherDirection,
    ConnectSelected,
    MakeSense,
    LandThis,
    LookForBridges,
    ReplayProject,
};

// When each command may run, from the open deck alone (none: no deck is open); what the
// window shows and which window is in front play no part.
namespace MenuRules {

bool enabled(MenuCommand command, const ProjectSession* session);

} // namespace MenuRules
} // namespace qh
