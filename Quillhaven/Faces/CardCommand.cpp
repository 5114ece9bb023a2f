#include "Faces/CardCommand.h"

#include "Session/ProjectSession.h"

namespace qh {

bool CardCommand::apply(ProjectSession& session) const
{
    switch (kind) {
    case Kind::BackToFork:
        session.backToFork(card);
        return true;
    case Kind::OpenOwnDoor:
        session.commitDraft();
        session.selectOnly(card);
        session.openOwnDoorField(card);
        return true;
    case Kind::AddDoor:
        session.closeOwnDoorField();
        session.addDoor(text, card);
        return true;
    case Kind::CloseOwnDoor:
        session.closeOwnDoorField();
        return true;
    case Kind::ToggleKeep:
        session.toggleKeep({ card });
        return true;
    case Kind::TurnOver:
        session.openBack(card, false);
        return true;
    case Kind::ChooseDoor:
        session.choose(door, card, deep, web);
        return true;
    case Kind::RemoveDoor:
        session.removeDoor(door, card);
        return true;
    case Kind::ToggleExpanded:
        session.toggleExpanded(card);
        return true;
    case Kind::DealOpening:
        session.dealOpening();
        return true;
    case Kind::DealAnotherDirection:
        session.dealAnotherDirection();
        return true;
    case Kind::DealFromSource:
        session.sources().dealFromSource(card);
        return true;
    case Kind::TryWays:
        break;
    }
    return false;
}

} // namespace qh
