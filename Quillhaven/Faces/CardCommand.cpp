/*
 * Turns a press on a canvas card into work on the session. apply switches on the press's kind and
 * takes one of two routes: it calls a part of the session directly (navigator, edits, overlays,
 * sources), or it hands a catalogue command to CommandCatalogue::run with the card. Build presses
 * go through commandOf, which maps a build action to its catalogue command. The result is the
 * catalogue's own where it runs and true for the direct calls. It is false for TryWays and for any
 * kind the switch doesn't list.
 */
#include "Faces/CardCommand.h"

#include "Session/CommandCatalogue.h"
#include "Session/ProjectSession.h"
#include "Session/SessionEdits.h"
#include "Session/SessionNavigator.h"
#include "Session/SessionOverlays.h"

namespace qh {

bool CardCommand::apply(ProjectSession& session) const
{
    switch (kind) {
    case Kind::BackToFork:
        session.navigator().backToFork(card);
        return true;
    case Kind::OpenOwnDoor:
        // The draft is committed and the card made the only selection before the own-door command
        // runs on it.
        session.edits().commitDraft();
        session.navigator().selectOnly(card);
        return CommandCatalogue::run(CommandID::OwnDoor, session, card);
    case Kind::AddDoor:
        // The own-door field closes before the door is added from the press's text.
        session.overlays().closeOwnDoorField();
        session.edits().addDoor(text, card);
        return true;
    case Kind::CloseOwnDoor:
        session.overlays().closeOwnDoorField();
        return true;
    case Kind::ToggleKeep:
        return CommandCatalogue::run(CommandID::Keep, session, card);
    case Kind::TurnOver:
        return CommandCatalogue::run(CommandID::TurnOver, session, card);
    case Kind::ChooseDoor:
        session.choose(door, card, deep, web);
        return true;
    case Kind::RemoveDoor:
        session.removeDoor(door, card);
        return true;
    case Kind::ToggleExpanded:
        return CommandCatalogue::run(CommandID::ShowWhole, session, card);
    case Kind::DealOpening:
        session.dealOpening();
        return true;
    case Kind::DealAnotherDirection:
        return CommandCatalogue::run(CommandID::DealAnotherDirection, session, card);
    case Kind::DealFromSource:
        session.sources().dealFromSource(card);
        return true;
    case Kind::Build:
        // A build action with no catalogue command still counts as handled: nothing runs and the
        // press returns true.
        if (const std::optional<CommandID> command = commandOf(action))
            return CommandCatalogue::run(*command, session, card);
        return true;
    case Kind::TryWays:
        // TryWays leaves the switch and so returns false, leaving the press to the caller.
        break;
    }
    return false;
}

std::optional<CommandID> CardCommand::commandOf(BuildAction::Kind action)
{
    // Ask, Answer and FixPage have no catalogue command; each other listed action maps to exactly
    // one.
    switch (action) {
    case BuildAction::Kind::Ask:
    case BuildAction::Kind::Answer:
    case BuildAction::Kind::FixPage:
        return std::nullopt;
    case BuildAction::Kind::Stop:
        return CommandID::StopBuild;
    case BuildAction::Kind::Retry:
        return CommandID::RetryBuild;
    case BuildAction::Kind::Preview:
        return CommandID::OpenBuildResult;
    case BuildAction::Kind::Undo:
        return CommandID::UndoBuild;
    case BuildAction::Kind::Redo:
        return CommandID::RedoBuild;
    case BuildAction::Kind::Reveal:
        return CommandID::ShowBuildFolder;
    case BuildAction::Kind::Open:
        return CommandID::Open;
    case BuildAction::Kind::TogglePreview:
        return CommandID::ToggleBuildPreview;
    case BuildAction::Kind::ShowAsk:
        return CommandID::ShowBuildQuestion;
    case BuildAction::Kind::FixChecks:
        return CommandID::FixBuildChecks;
    case BuildAction::Kind::KeepWay:
        return CommandID::KeepThisWay;
    case BuildAction::Kind::ShowWaitingOn:
        return CommandID::ShowBuildWaitingOn;
    case BuildAction::Kind::OwnCopy:
        return CommandID::RunInOwnCopy;
    }
    // Reached only for a value outside the listed kinds.
    return std::nullopt;
}

} // namespace qh
