/*
 * Maps a key press to one row of a fixed table and then runs that row's action on the session.
 * decide builds a KeyContext once per press (door digit, lower-cased text, whether overlays block
 * the table, focus, target and its card), walks keyRows in order and stops at the first row whose
 * takes test holds, recording whether it consumes the key, which card it aims at, and for some
 * rows a direction or door. perform looks the row up again by its number and calls its act, which
 * is why the table must sit in Row order, as a static_assert checks. A key whose row does not
 * consume it, or has no act, makes perform return false.
 */
#include "Canvas/CanvasKeyMap.h"

#include "Faces/FaceData.h"
#include "Session/CommandCatalogue.h"
#include "Session/ProjectSession.h"
#include "Session/SessionNavigator.h"
#include "Session/SessionOverlays.h"
#include "Session/SessionReplay.h"

namespace qh {

namespace {

// X11 keycodes of the top-row digits 1 to 6 and of the A key.
constexpr quint32 firstDigitScanCode = 10;
constexpr quint32 lastDigitScanCode = 15;
constexpr quint32 scanCodeA = 38;

bool isKeyA(const KeyPress& press)
{
    // A press carrying a scan code is matched by the key's position, so Ctrl+A works on layouts
    // where that position types another letter; without one it falls back to the key code.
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
    // Any key other than Left, Right or Down maps to Up; decide calls this only for MoveFocus,
    // whose row takes arrows alone.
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
    // With a scan code only the six top-row positions count: scan code 12 gives 12 - 10 + 1, door
    // 3, and any other position gives 0.
    if (press.scanCode != 0) {
        if (press.scanCode >= firstDigitScanCode && press.scanCode <= lastDigitScanCode)
            return int(press.scanCode - firstDigitScanCode) + 1;
        return 0;
    }
    // Without a scan code, keypad digits are refused by their modifier, and Key_1 to Key_6 give 1
    // to 6.
    if (press.modifiers & Qt::KeypadModifier)
        return 0;
    if (press.key >= Qt::Key_1 && press.key <= Qt::Key_6)
        return press.key - Qt::Key_1 + 1;
    return 0;
}

bool CanvasKeyMap::overlaysBlockCanvas(const ProjectSession& session)
{
    // Forwards to the command list, so the key map and the commands judge blocking by the same
    // rule.
    return CommandCatalogue::overlaysBlockCanvas(session);
}

bool CanvasKeyMap::canEditCanvasSelection(const ProjectSession& session)
{
    return CommandCatalogue::canEditCanvasSelection(session);
}

namespace {

using Row = CanvasKeyMap::Row;
using Decision = CanvasKeyMap::Decision;

// What every row reads of a key press and the session, worked out once per press.
struct KeyContext {
    // Both references make a context valid only inside the decide call that builds it.
    const KeyPress& press;
    const ProjectSession& session;
    Qt::KeyboardModifiers mods;
    int door = 0; // the top-row digit's door number, or 0
    QString text; // the typed text in lower case
    bool blocked = false; // something covers the table
    std::optional<QUuid> focus;
    std::optional<QUuid> target; // the open card, else the focused one
    const Card* card = nullptr; // the target's
    bool isStart = false; // the target is the starting card

    // Compares against the whole lower-cased text, so a press typing more than one character never
    // matches.
    bool typed(const char* letter) const { return text == QLatin1String(letter); }
    // The letter of a command's key, as the command list gives it ("Shift+N" types "n").
    bool typed(CommandID command) const
    {
        const QString& key = CommandCatalogue::of(command).key;
        // Only the key's last character is compared, lower-cased; a Shift part is not checked
        // here, so a row that needs Shift, as NewCard does, tests it itself. A command with an
        // empty key never matches.
        return !key.isEmpty() && text == key.right(1).toLower();
    }
    bool has(Qt::KeyboardModifier modifier) const { return mods & modifier; }
    bool hasTarget() const { return target.has_value(); }
    // Commands that make no sense on the starting card consume the key only for other targets.
    bool targetNotStart() const { return target && !isStart; }
};

// Which card a row acts on.
enum class Aim {
    None,
    Root, // the starting card
    Focus,
    Target, // the open card, else the focused one
};

// A row of the map: when it takes a key, whether it consumes it (a row that does not
// passes the key on), the card it aims at, and what it does.
struct KeyRow {
    // The row's own number, which must equal its index in keyRows.
    Row row;
    // Picks the row: the first row whose takes holds ends the search, whether or not it consumes.
    bool (*takes)(const KeyContext&);
    bool (*consumes)(const KeyContext&);
    Aim aim = Aim::None;
    // Left null for rows that only stop the search and pass the key on.
    bool (*act)(const Decision&, ProjectSession&) = nullptr;
};

// Non-capturing lambdas, so each converts to the plain function pointer a KeyRow stores;
// operationExists compares a row's consumes against no's pointer.
constexpr auto yes = [](const KeyContext&) { return true; };
constexpr auto no = [](const KeyContext&) { return false; };

QUuid targetOf(const Decision& d)
{
    // A decision without a target hands the command a null id.
    return d.target.value_or(QUuid());
}

// Runs a command of the list on the row's card.
template<CommandID command>
bool runOnTarget(const Decision& d, ProjectSession& s)
{
    // One instance per command, so a row can store it as a plain function pointer.
    return CommandCatalogue::run(command, s, targetOf(d));
}

// The rows in the order they are tried; a key takes the first row whose condition holds.
// Every row sits at its own number.
constexpr KeyRow keyRows[] = {
    { Row::Screen,
        [](const KeyContext& c) {
            // While a landing screen or the harness is showing, this first row takes every key and
            // leaves it unconsumed.
            return bool(c.session.panels().openLandingID() || c.session.panels().landing()
                || c.session.panels().showHarness());
        },
        no },
    { Row::Control, [](const KeyContext& c) { return c.has(Qt::MetaModifier); }, no },
    { Row::SelectAll,
        [](const KeyContext& c) {
            // Alt is excluded, so Ctrl+Alt+A falls to the Command row and is passed on.
            return c.has(Qt::ControlModifier) && isKeyA(c.press) && !c.has(Qt::AltModifier);
        },
        [](const KeyContext& c) { return CanvasKeyMap::canEditCanvasSelection(c.session); }, Aim::None,
        [](const Decision&, ProjectSession& s) { return CanvasKeyMap::selectAllCards(s); } },
    { Row::Command,
        [](const KeyContext& c) {
            // Every other Ctrl chord is passed on, except Ctrl+Return and Ctrl with a door digit,
            // which reach Activate and Door with web set.
            return c.has(Qt::ControlModifier) && !isReturn(c.press.key) && c.door == 0;
        },
        no },
    { Row::ArrowsBlocked, [](const KeyContext& c) { return isArrow(c.press.key) && c.blocked; }, no },
    { Row::FocusStart,
        [](const KeyContext& c) { return isArrow(c.press.key) && !c.focus && c.session.project().root(); },
        yes, Aim::Root,
        [](const Decision& d, ProjectSession& s) {
            // Sitting before the other arrow rows, this takes any arrow pressed with no focus
            // while the deck has a starting card, and reveals that card.
            s.navigator().reveal(targetOf(d), false);
            return true;
        } },
    { Row::MoveFocus, [](const KeyContext& c) { return isArrow(c.press.key) && c.has(Qt::AltModifier); }, yes,
        Aim::None,
        [](const Decision& d, ProjectSession& s) {
            // decide sets direction for this row alone, so it holds a value here.
            s.navigator().moveFocus(*d.direction);
            return true;
        } },
    { Row::FocusParent, [](const KeyContext& c) { return c.press.key == Qt::Key_Left; }, yes, Aim::None,
        [](const Decision&, ProjectSession& s) {
            s.navigator().focusParent();
            return true;
        } },
    { Row::FocusChild, [](const KeyContext& c) { return c.press.key == Qt::Key_Right; }, yes, Aim::None,
        [](const Decision&, ProjectSession& s) {
            s.navigator().focusLatestChild();
            return true;
        } },
    { Row::DoorDown, [](const KeyContext& c) { return c.press.key == Qt::Key_Down; }, yes, Aim::None,
        [](const Decision&, ProjectSession& s) {
            // Down moves the door cursor forward by one and Up back by one.
            s.navigator().moveDoorCursor(1);
            return true;
        } },
    { Row::DoorUp, [](const KeyContext& c) { return c.press.key == Qt::Key_Up; }, yes, Aim::None,
        [](const Decision&, ProjectSession& s) {
            s.navigator().moveDoorCursor(-1);
            return true;
        } },
    { Row::DeleteBlocked,
        [](const KeyContext& c) {
            // Backspace and Delete are consumed only when the selection can be edited and holds
            // something.
            return isDelete(c.press.key)
                && (!CanvasKeyMap::canEditCanvasSelection(c.session)
                    || c.session.view().selection().isEmpty());
        },
        no },
    { Row::Delete, [](const KeyContext& c) { return isDelete(c.press.key); }, yes, Aim::None,
        [](const Decision&, ProjectSession& s) { return CommandCatalogue::runOnAim(CommandID::Delete, s); } },
    { Row::ReturnBlocked,
        [](const KeyContext& c) {
            // Return is passed on while a card or the deck is open, or while nothing has the
            // focus.
            return isReturn(c.press.key)
                && (c.session.panels().openCardID() || c.session.panels().deckOpen() || !c.focus);
        },
        no },
    { Row::Activate, [](const KeyContext& c) { return isReturn(c.press.key); }, yes, Aim::Focus,
        [](const Decision& d, ProjectSession& s) {
            // deep comes from Alt and web from Ctrl, both read by decide from the press's
            // modifiers.
            s.navigator().activateFocused(d.deep, d.web);
            return true;
        } },
    { Row::StopReplay,
        [](const KeyContext& c) { return c.press.key == Qt::Key_Escape && c.session.replay().visible(); },
        yes, Aim::None,
        [](const Decision&, ProjectSession& s) {
            // Escape undoes one layer per press, in row order: replay, draft, open card, deck,
            // search, door cursor, and last the selection.
            s.replayer().stopReplay();
            return true;
        } },
    { Row::DiscardDraft,
        [](const KeyContext& c) { return c.press.key == Qt::Key_Escape && c.session.panels().draft(); }, yes,
        Aim::None,
        [](const Decision&, ProjectSession& s) {
            s.overlays().discardDraft();
            return true;
        } },
    { Row::CloseCard,
        [](const KeyContext& c) { return c.press.key == Qt::Key_Escape && c.session.panels().openCardID(); },
        yes, Aim::None,
        [](const Decision&, ProjectSession& s) {
            s.overlays().closeCard();
            return true;
        } },
    { Row::CloseDeck,
        [](const KeyContext& c) { return c.press.key == Qt::Key_Escape && c.session.panels().deckOpen(); },
        yes, Aim::None,
        [](const Decision&, ProjectSession& s) {
            // Closing the deck runs inside the session's animate with an ease-out motion.
            s.animate(Motion::easeOut(0.2), [&] { s.overlays().closeDeck(); });
            return true;
        } },
    { Row::CloseSearch,
        [](const KeyContext& c) { return c.press.key == Qt::Key_Escape && c.session.search().isOpen(); }, yes,
        Aim::None,
        [](const Decision&, ProjectSession& s) {
            s.overlays().closeSearch();
            return true;
        } },
    { Row::ClearDoorCursor,
        [](const KeyContext& c) { return c.press.key == Qt::Key_Escape && c.session.view().doorCursor(); },
        yes, Aim::None,
        [](const Decision&, ProjectSession& s) {
            s.navigator().clearDoorCursor();
            return true;
        } },
    { Row::ClearAll, [](const KeyContext& c) { return c.press.key == Qt::Key_Escape; }, yes, Aim::None,
        [](const Decision&, ProjectSession& s) {
            // An Escape with nothing else to close clears the selection and is still consumed.
            s.navigator().deselectAll();
            return true;
        } },
    // Past here the keys act on a card: the open one, else the focused one.
    { Row::Blocked, [](const KeyContext& c) { return c.blocked && !c.session.panels().openCardID(); }, no },
    { Row::Door, [](const KeyContext& c) { return c.door != 0; },
        [](const KeyContext& c) { return c.card && c.door <= c.card->doors.size(); }, Aim::Target,
        [](const Decision& d, ProjectSession& s) {
            // act looks the card up again and rechecks the door count rather than relying on
            // decide's check; door numbers start at 1, so key 3 picks doors[2].
            const QUuid target = targetOf(d);
            const Card* card = s.project().cards.find(target);
            if (!card || d.door > card->doors.size())
                return false;
            const QUuid door = card->doors[d.door - 1].id;
            // The open card is closed before the door is chosen.
            s.overlays().closeCard();
            s.choose(door, target, d.deep, d.web);
            return true;
        } },
    { Row::KeepSelection,
        [](const KeyContext& c) {
            // With a selection the Keep letter runs Keep on the command's aim; with none it falls
            // to KeepTarget, which runs it on the target card.
            return c.typed(CommandID::Keep) && !c.session.view().selection().isEmpty();
        },
        yes, Aim::Target,
        [](const Decision&, ProjectSession& s) { return CommandCatalogue::runOnAim(CommandID::Keep, s); } },
    { Row::KeepTarget, [](const KeyContext& c) { return c.typed(CommandID::Keep); },
        [](const KeyContext& c) { return c.hasTarget(); }, Aim::Target, runOnTarget<CommandID::Keep> },
    { Row::NewCard,
        [](const KeyContext& c) { return c.typed(CommandID::WriteNewCard) && c.has(Qt::ShiftModifier); },
        [](const KeyContext& c) { return CommandCatalogue::enabled(CommandID::WriteNewCard, &c.session); },
        Aim::Target,
        [](const Decision&, ProjectSession& s) {
            // Consumed only with Shift held and while the command list reports WriteNewCard
            // enabled.
            return CommandCatalogue::runOnAim(CommandID::WriteNewCard, s);
        } },
    { Row::Notes, [](const KeyContext& c) { return c.typed(CommandID::Notes); },
        [](const KeyContext& c) { return c.hasTarget(); }, Aim::Target, runOnTarget<CommandID::Notes> },
    { Row::FocusBranch, [](const KeyContext& c) { return c.typed(CommandID::FrameBranch); },
        [](const KeyContext& c) { return c.focus.has_value(); }, Aim::Focus,
        runOnTarget<CommandID::FrameBranch> },
    { Row::Reply, [](const KeyContext& c) { return c.typed(CommandID::Reply); },
        [](const KeyContext& c) { return c.hasTarget(); }, Aim::Target,
        [](const Decision& d, ProjectSession& s) {
            // Reply closes the open card before running the command on its target.
            s.overlays().closeCard();
            return runOnTarget<CommandID::Reply>(d, s);
        } },
    { Row::Decision, [](const KeyContext& c) { return c.typed(CommandID::Decision); },
        [](const KeyContext& c) { return c.targetNotStart(); }, Aim::Target,
        runOnTarget<CommandID::Decision> },
    { Row::SetAside, [](const KeyContext& c) { return c.typed(CommandID::SetAside); },
        [](const KeyContext& c) { return c.hasTarget(); }, Aim::Target, runOnTarget<CommandID::SetAside> },
    { Row::GroundRule, [](const KeyContext& c) { return c.typed(CommandID::GroundRule); },
        [](const KeyContext& c) { return c.targetNotStart(); }, Aim::Target,
        runOnTarget<CommandID::GroundRule> },
    { Row::Collapse, [](const KeyContext& c) { return c.typed(CommandID::Branch); },
        [](const KeyContext& c) { return c.hasTarget(); }, Aim::Target, runOnTarget<CommandID::Branch> },
    { Row::LookUp, [](const KeyContext& c) { return c.typed(CommandID::LookUp); },
        [](const KeyContext& c) { return c.targetNotStart(); }, Aim::Target, runOnTarget<CommandID::LookUp> },
    // "=" is "+" without Shift on most layouts.
    { Row::AddDoor, [](const KeyContext& c) { return c.typed(CommandID::OwnDoor) || c.typed("="); },
        [](const KeyContext& c) { return c.hasTarget(); }, Aim::Target, runOnTarget<CommandID::OwnDoor> },
    { Row::Build, [](const KeyContext& c) { return c.typed(CommandID::BuildThis); },
        [](const KeyContext& c) { return c.card && !c.card->isBuild(); }, Aim::Target,
        runOnTarget<CommandID::BuildThis> },
    { Row::Expand, [](const KeyContext& c) { return c.typed(CommandID::ShowWhole); },
        [](const KeyContext& c) {
            // Whether the face shows less than the whole card, or it is shown widened.
            if (!c.card)
                return false;
            const FaceData face(*c.card);
            // The face is built from the target card, so its hasMore, more and expanded flags
            // decide whether there is anything to show.
            return face.hasMore || face.more.has_value() || face.expanded;
        },
        Aim::Target,
        [](const Decision& d, ProjectSession& s) {
            // The open card is closed before the whole card is shown.
            s.overlays().closeCard();
            return runOnTarget<CommandID::ShowWhole>(d, s);
        } },
    { Row::Other, yes, no, Aim::Target },
};

constexpr bool rowsInOrder()
{
    // Counts through the table and fails at the first row out of place; the final count must equal
    // Other plus one, so a row missing at the end is caught too.
    int number = 0;
    for (const KeyRow& row : keyRows)
        if (int(row.row) != number++)
            return false;
    return number == int(Row::Other) + 1;
}
// Holding this lets decide and perform index keyRows by a Row's number.
static_assert(rowsInOrder(), "every row of the key map sits at its own number");

} // namespace

CanvasKeyMap::Decision CanvasKeyMap::decide(const KeyPress& press, const ProjectSession& session)
{
    const std::optional<QUuid>& focus = session.view().focusID();
    // An open card outranks the focus as the card the later rows act on.
    const std::optional<QUuid> target = session.panels().openCardID() ? session.panels().openCardID() : focus;
    const Card* card = target ? session.project().cards.find(*target) : nullptr;
    // The initialisers follow KeyContext's field order; isStart is filled in on the next line once
    // card is known.
    KeyContext c { press, session, press.modifiers, doorNumber(press), press.text.toLower(),
        overlaysBlockCanvas(session), focus, target, card, false };
    c.isStart = c.card && c.card->origin == CardOrigin::Root;

    Decision d;
    // deep and web are set for every decision, whatever row takes the key.
    d.deep = c.has(Qt::AltModifier);
    d.web = c.has(Qt::ControlModifier);
    for (const KeyRow& row : keyRows) {
        if (!row.takes(c))
            continue;
        d.row = row.row;
        d.consumed = row.consumes(c);
        switch (row.aim) {
        case Aim::None:
            break;
        case Aim::Root:
            // root() is non-null here, because FocusStart, the only Aim::Root row, takes a key
            // only when it is.
            d.target = session.project().root()->id;
            break;
        case Aim::Focus:
            d.target = c.focus;
            break;
        case Aim::Target:
            d.target = c.target;
            break;
        }
        if (row.row == Row::MoveFocus)
            d.direction = directionOf(press.key);
        // The door number is kept so perform can pick the door without reading the press again.
        if (row.row == Row::Door)
            d.door = c.door;
        return d;
    }
    // Row::Other takes every key, so the loop returns before reaching here.
    return d;
}

bool CanvasKeyMap::operationExists(Row row)
{
    // A row that never consumes a key has nothing to do; one that may has its act.
    const KeyRow& entry = keyRows[int(row)];
    // Row::Other and every blocking row count as existing through the second test.
    return entry.act != nullptr || entry.consumes == +no;
}

bool CanvasKeyMap::selectAllCards(ProjectSession& session)
{
    // SelectAll's enabled state is checked again here, besides the row's consumes test.
    if (!CommandCatalogue::enabled(CommandID::SelectAll, &session))
        return false;
    return CommandCatalogue::runOnAim(CommandID::SelectAll, session);
}

bool CanvasKeyMap::perform(const Decision& d, ProjectSession& session)
{
    // perform repeats the consumed and existence checks the event filter makes, so a decision it
    // would decline does nothing here either; a null act gives false.
    if (!d.consumed || !operationExists(d.row))
        return false;
    const KeyRow& row = keyRows[int(d.row)];
    return row.act && row.act(d, session);
}

} // namespace qh
