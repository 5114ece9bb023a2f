#include "Canvas/CanvasKeyMap.h"

#include "Faces/FaceData.h"
#include "Session/ProjectSession.h"

namespace qh {

namespace {

// X11 keycodes of the top-row digits 1 to 6 and of the A key.
constexpr quint32 firstDigitScanCode = 10;
constexpr quint32 lastDigitScanCode = 15;
constexpr quint32 scanCodeA = 38;

bool isKeyA(const KeyPress& press)
{
    return press.scanCode != 0 ? press.scanCode == scanCodeA : press.key == Qt::Key_A;
}

bool isArrow(int key)
{
    return key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Down || key == Qt::Key_Up;
}
bool isDelete(int key)
{
    return key == Qt::Key_Backspace || key == Qt::Key_Delete;
}
bool isReturn(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

CardLayout::Direction directionOf(int key)
{
    switch (key) {
    case Qt::Key_Left:
        return CardLayout::Direction::Left;
    case Qt::Key_Right:
        return CardLayout::Direction::Right;
    case Qt::Key_Down:
        return CardLayout::Direction::Down;
    default:
        return CardLayout::Direction::Up;
    }
}

} // namespace

int CanvasKeyMap::doorNumber(const KeyPress& press)
{
    if (press.scanCode != 0) {
        if (press.scanCode >= firstDigitScanCode && press.scanCode <= lastDigitScanCode)
            return int(press.scanCode - firstDigitScanCode) + 1;
        return 0;
    }
    if (press.modifiers & Qt::KeypadModifier)
        return 0;
    if (press.key >= Qt::Key_1 && press.key <= Qt::Key_6)
        return press.key - Qt::Key_1 + 1;
    return 0;
}

bool CanvasKeyMap::overlaysBlockCanvas(const ProjectSession& session)
{
    return session.panels().deckOpen() || session.panels().openCardID() || session.panels().openLandingID()
        || session.panels().landing();
}

bool CanvasKeyMap::canEditCanvasSelection(const ProjectSession& session)
{
    return !overlaysBlockCanvas(session) && !session.composerVisible() && !session.replay().visible();
}

CanvasKeyMap::Decision CanvasKeyMap::decide(const KeyPress& press, const ProjectSession& session)
{
    Decision d;
    const Qt::KeyboardModifiers mods = press.modifiers;
    d.deep = mods & Qt::AltModifier;
    d.web = mods & Qt::ControlModifier;
    auto take = [&](Row row, bool consumed = true) {
        d.row = row;
        d.consumed = consumed;
        return d;
    };

    if (session.panels().openLandingID() || session.panels().landing())
        return take(Row::Screen, false);
    if (mods & Qt::MetaModifier)
        return take(Row::Control, false);
    const int door = doorNumber(press);
    if (mods & Qt::ControlModifier) {
        if (isKeyA(press) && !(mods & Qt::AltModifier))
            return take(Row::SelectAll, canEditCanvasSelection(session));
        if (!isReturn(press.key) && door == 0)
            return take(Row::Command, false);
    }
    const QString text = press.text.toLower();
    const bool blocked = overlaysBlockCanvas(session);
    const Project& project = session.project();
    const std::optional<QUuid>& focus = session.view().focusID();

    if (isArrow(press.key)) {
        if (blocked)
            return take(Row::ArrowsBlocked, false);
        if (!focus) {
            if (const std::optional<Card> root = project.root()) {
                d.target = root->id;
                return take(Row::FocusStart);
            }
        }
        if (mods & Qt::AltModifier) {
            d.direction = directionOf(press.key);
            return take(Row::MoveFocus);
        }
        switch (press.key) {
        case Qt::Key_Left:
            return take(Row::FocusParent);
        case Qt::Key_Right:
            return take(Row::FocusChild);
        case Qt::Key_Down:
            return take(Row::DoorDown);
        default:
            return take(Row::DoorUp);
        }
    }
    if (isDelete(press.key)) {
        if (!canEditCanvasSelection(session) || session.view().selection().isEmpty())
            return take(Row::DeleteBlocked, false);
        return take(Row::Delete);
    }
    if (isReturn(press.key)) {
        if (session.panels().openCardID() || session.panels().deckOpen() || !focus)
            return take(Row::ReturnBlocked, false);
        d.target = focus;
        return take(Row::Activate);
    }
    if (press.key == Qt::Key_Escape) {
        if (session.replay().visible())
            return take(Row::StopReplay);
        if (session.panels().draft())
            return take(Row::DiscardDraft);
        if (session.panels().openCardID())
            return take(Row::CloseCard);
        if (session.panels().deckOpen())
            return take(Row::CloseDeck);
        if (session.search().isOpen())
            return take(Row::CloseSearch);
        if (session.view().doorCursor())
            return take(Row::ClearDoorCursor);
        return take(Row::ClearAll);
    }

    if (blocked && !session.panels().openCardID())
        return take(Row::Blocked, false);
    const std::optional<QUuid> target = session.panels().openCardID() ? session.panels().openCardID() : focus;
    d.target = target;
    const Card* card = target ? project.cards.find(*target) : nullptr;
    const bool isStart = card && card->origin == CardOrigin::Root;

    if (door != 0) {
        d.door = door;
        const bool fits = card && door <= card->doors.size();
        return take(Row::Door, fits);
    }
    if (text == QLatin1String("k")) {
        if (!session.view().selection().isEmpty())
            return take(Row::KeepSelection);
        return take(Row::KeepTarget, target.has_value());
    }
    if (text == QLatin1String("n")) {
        if (mods & Qt::ShiftModifier)
            return take(Row::NewCard, !session.composerVisible());
        return take(Row::Notes, target.has_value());
    }
    if (text == QLatin1String("f")) {
        d.target = focus;
        return take(Row::FocusBranch, focus.has_value());
    }
    if (text == QLatin1String("r"))
        return take(Row::Reply, target.has_value());
    if (text == QLatin1String("d"))
        return take(Row::Decision, target && !isStart);
    if (text == QLatin1String("s"))
        return take(Row::SetAside, target.has_value());
    if (text == QLatin1String("g"))
        return take(Row::GroundRule, target && !isStart);
    if (text == QLatin1String("c"))
        return take(Row::Collapse, target.has_value());
    if (text == QLatin1String("w"))
        return take(Row::LookUp, target && !isStart);
    if (text == QLatin1String("+") || text == QLatin1String("="))
        return take(Row::AddDoor, target.has_value());
    if (text == QLatin1String("b"))
        return take(Row::Build, card && !card->isBuild());
    if (text == QLatin1String("e")) {
        // Whether the face shows less than the whole card, or it is shown widened.
        bool expandable = false;
        if (card) {
            const FaceData face(*card);
            expandable = face.hasMore || face.more.has_value() || face.expanded;
        }
        return take(Row::Expand, expandable);
    }
    return take(Row::Other, false);
}

bool CanvasKeyMap::operationExists(Row row)
{
    // Building a card comes with build runs.
    return row != Row::Build;
}

bool CanvasKeyMap::selectAllCards(ProjectSession& session)
{
    if (!canEditCanvasSelection(session))
        return false;
    session.selectAll();
    return true;
}

bool CanvasKeyMap::perform(const Decision& d, ProjectSession& session)
{
    if (!d.consumed || !operationExists(d.row))
        return false;
    const QUuid target = d.target.value_or(QUuid());
    switch (d.row) {
    case Row::SelectAll:
        return selectAllCards(session);
    case Row::FocusStart:
        session.reveal(target, false);
        break;
    case Row::MoveFocus:
        session.moveFocus(*d.direction);
        break;
    case Row::FocusParent:
        session.focusParent();
        break;
    case Row::FocusChild:
        session.focusLatestChild();
        break;
    case Row::DoorDown:
        session.moveDoorCursor(1);
        break;
    case Row::DoorUp:
        session.moveDoorCursor(-1);
        break;
    case Row::Delete:
        session.deleteCards(session.view().selection());
        break;
    case Row::Activate:
        session.activateFocused(d.deep, d.web);
        break;
    case Row::StopReplay:
        session.stopReplay();
        break;
    case Row::DiscardDraft:
        session.discardDraft();
        break;
    case Row::CloseCard:
        session.closeCard();
        break;
    case Row::CloseDeck:
        session.closeDeck();
        break;
    case Row::CloseSearch:
        session.closeSearch();
        break;
    case Row::ClearDoorCursor:
        session.clearDoorCursor();
        break;
    case Row::ClearAll:
        session.deselectAll();
        break;
    case Row::KeepSelection:
        session.toggleKeep(session.view().selection());
        break;
    case Row::KeepTarget:
        session.toggleKeep({ target });
        break;
    case Row::Notes:
        session.openBack(target, true);
        break;
    case Row::FocusBranch:
        session.focusBranch();
        break;
    case Row::Reply:
        session.closeCard();
        session.beginReply(target);
        break;
    case Row::SetAside:
        session.toggleSetAside(target);
        break;
    case Row::GroundRule:
        session.toggleGroundRule(target);
        break;
    case Row::Collapse:
        session.toggleCollapse(target);
        break;
    case Row::AddDoor:
        session.openOwnDoorField(target);
        break;
    case Row::Door: {
        const Card* card = session.project().cards.find(target);
        if (!card || d.door > card->doors.size())
            return false;
        const QUuid door = card->doors[d.door - 1].id;
        session.closeCard();
        session.choose(door, target, d.deep, d.web);
        break;
    }
    case Row::NewCard: {
        const QSizeF viewport = session.view().viewport();
        session.beginDraft(session.worldPoint(QPointF(viewport.width() * 0.5, viewport.height() * 0.5)));
        break;
    }
    case Row::Decision:
        session.toggleDecision(target);
        break;
    case Row::LookUp:
        session.lookUp(target);
        break;
    case Row::Expand:
        session.closeCard();
        session.toggleExpanded(target);
        break;
    default:
        return false;
    }
    return true;
}

} // namespace qh
