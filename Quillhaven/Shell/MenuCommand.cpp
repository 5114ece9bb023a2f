/*
 * Decides whether a menu command that depends on the deck may run, using only the session's
 * project, focus and selection. A null session disables every command.
 */
#include "Shell/MenuCommand.h"

#include "Session/ProjectSession.h"

namespace qh::MenuRules {

bool enabled(MenuCommand command, const ProjectSession* session)
{
    if (!session)
        return false;
    const Project& project = session->project();
    const bool focus = session->view().focusID().has_value();
    const qsizetype selected = session->view().selection().size();
    const bool root = project.root().has_value();
    // Each case needs one fact: that cards exist, that there is a root, the focus, the selection
    // count, or the composer state.
    switch (command) {
    case MenuCommand::Export:
        return !project.cards.isEmpty();
    case MenuCommand::DeleteSelectedCards:
        return selected > 0;
    case MenuCommand::TidyUp:
    case MenuCommand::DealAnotherDirection:
    case MenuCommand::LandThis:
    case MenuCommand::LookForBridges:
        return root;
    case MenuCommand::Keep:
        // Keep acts on the focused card or on a selection, so either enables it.
        return focus || selected > 0;
    case MenuCommand::Open:
    case MenuCommand::TurnOver:
    case MenuCommand::Reply:
    case MenuCommand::AddOwnDoor:
    case MenuCommand::DealDifferentDoors:
    case MenuCommand::MarkDecision:
    case MenuCommand::MakeGroundRule:
    case MenuCommand::SetAside:
    case MenuCommand::CollapseBranch:
    case MenuCommand::FrameBranch:
        return focus;
    case MenuCommand::WriteNewCard:
        return !session->composerVisible();
    case MenuCommand::ConnectSelected:
        // Connecting needs exactly two selected cards, Make Sense needs two or more, and Replay
        // needs at least two cards in the project.
        return selected == 2;
    case MenuCommand::MakeSense:
        return selected >= 2;
    case MenuCommand::ReplayProject:
        return project.cards.size() >= 2;
    }
    // Reached only for a value outside the enum.
    return false;
}

} // namespace qh::MenuRules
