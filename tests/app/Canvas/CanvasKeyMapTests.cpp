/*
 * Tests how `CanvasKeyMap` turns a key press into a decision and then acts on the session.
 * `decide` only reports a row and whether the key is consumed; `handle` performs it and changes
 * the session and project. The fixture gives card 1 three doors, so door keys 1 to 3 are live on
 * it. The cases cover modifier gates, door keys by physical position, letter commands on the open
 * card or the selection, arrows, Escape's layered undoing, and overlays that hold the keyboard.
 */
#include "Canvas/CanvasKeyMap.h"
#include "app/Session/SessionStage.h"

#include "CanvasTestSupport.h"
#include "Session/SessionThinking.h"

#include <QApplication>
#include <QMouseEvent>

namespace qh::canvastest {

namespace {

using KeyRow = CanvasKeyMap::Row;
constexpr quint32 scanOf1 = 10; // X11 keycode of the top-row 1

// Expects a lowercase letter: its key is `Key_A` plus its offset from 'a', and its text is the
// letter itself.
KeyPress letter(const char* text, Qt::KeyboardModifiers mods = {})
{
    return KeyPress::of(Qt::Key_A + (text[0] - 'a'), mods, QString::fromLatin1(text));
}
// Gives each digit the scan code of its top-row key, counting from `scanOf1`. For example,
// `digit(2)` carries scan code 11, the same code the "é" press below uses.
KeyPress digit(int n, Qt::KeyboardModifiers mods = {})
{
    return KeyPress::of(Qt::Key_0 + n, mods, QString::number(n), scanOf1 + quint32(n) - 1);
}

class KeyMapTest : public CanvasTest {
protected:
    void SetUp() override
    {
        // The three doors get indices 0 to 2, which the door cursor and door-number tests below
        // depend on.
        Project deck = smallDeck();
        deck.cards.update(cardId(1), [](Card& card) {
            for (int i = 0; i < 3; ++i) {
                Door door;
                door.id = doorId(1, i);
                door.label = QStringLiteral("Door %1").arg(i);
                card.doors.append(door);
            }
        });
        open(deck);
    }
    // `decide` has no effect on the session; `press` goes through `handle` and reports whether the
    // key was taken.
    CanvasKeyMap::Decision decide(const KeyPress& press) { return CanvasKeyMap::decide(press, *session); }
    bool press(const KeyPress& key) { return CanvasKeyMap::handle(key, *session); }
};

TEST_F(KeyMapTest, ModifierGates)
{
    SessionStage::view(*session).setFocusID(cardId(1));
    struct Case {
        KeyPress press;
        KeyRow row;
        bool consumed;
    };
    for (const Case& c : {
             // Meta goes to the Control row and Ctrl mostly to the Command row, neither consumed,
             // so those keys pass on. Ctrl+A and Ctrl+Return are the consumed exceptions. Shift or
             // Alt on a letter still keeps it, and plus arrives here as Shift+Plus, a bare "=", or
             // keypad plus.
             Case { letter("k", Qt::MetaModifier), KeyRow::Control, false },
             Case { KeyPress::of(Qt::Key_Return, Qt::MetaModifier), KeyRow::Control, false },
             Case { KeyPress::of(Qt::Key_Escape, Qt::MetaModifier), KeyRow::Control, false },
             Case { letter("k", Qt::ControlModifier), KeyRow::Command, false },
             Case { KeyPress::of(Qt::Key_Escape, Qt::ControlModifier), KeyRow::Command, false },
             Case { KeyPress::of(Qt::Key_Backspace, Qt::ControlModifier), KeyRow::Command, false },
             Case { KeyPress::of(Qt::Key_Left, Qt::ControlModifier), KeyRow::Command, false },
             Case { letter("a", Qt::ControlModifier | Qt::AltModifier), KeyRow::Command, false },
             Case { letter("a", Qt::ControlModifier), KeyRow::SelectAll, true },
             Case { KeyPress::of(Qt::Key_Return, Qt::ControlModifier), KeyRow::Activate, true },
             Case { letter("k", Qt::ShiftModifier), KeyRow::KeepTarget, true },
             Case { letter("k", Qt::AltModifier), KeyRow::KeepTarget, true },
             Case {
                 KeyPress::of(Qt::Key_Plus, Qt::ShiftModifier, QStringLiteral("+")), KeyRow::AddDoor, true },
             Case { KeyPress::of(Qt::Key_Equal, {}, QStringLiteral("=")), KeyRow::AddDoor, true },
             Case {
                 KeyPress::of(Qt::Key_Plus, Qt::KeypadModifier, QStringLiteral("+")), KeyRow::AddDoor, true },
             Case { letter("x"), KeyRow::Other, false },
         }) {
        // Labels any failure with the key's text and code, since several cases share a key.
        SCOPED_TRACE(c.press.text.toStdString() + " " + std::to_string(c.press.key));
        const CanvasKeyMap::Decision d = decide(c.press);
        EXPECT_EQ(d.row, c.row);
        EXPECT_EQ(d.consumed, c.consumed);
    }
}

TEST_F(KeyMapTest, DoorKeysGoByPosition)
{
    SessionStage::view(*session).setFocusID(cardId(1));
    CanvasKeyMap::Decision d = decide(digit(2));
    EXPECT_EQ(d.row, KeyRow::Door);
    EXPECT_TRUE(d.consumed);
    // Door numbers count from 1, so digit 2 picks the second of card 1's three doors.
    EXPECT_EQ(d.door, 2);
    EXPECT_FALSE(d.deep);
    EXPECT_FALSE(d.web);
    // Alt asks for the deep variant and Ctrl for the web one, on the same door.
    EXPECT_TRUE(decide(digit(2, Qt::AltModifier)).deep);
    EXPECT_TRUE(decide(digit(2, Qt::ControlModifier)).web);
    // Digit 4 is still a door key but is not consumed, because card 1 has only three doors. Digit
    // 7 is outside the door keys altogether.
    EXPECT_FALSE(decide(digit(4)).consumed); // only three doors
    EXPECT_EQ(decide(digit(7)).row, KeyRow::Other); // not a door key
    // Without a scan code the digit keys stand in, but never the keypad's.
    EXPECT_EQ(CanvasKeyMap::doorNumber(KeyPress::of(Qt::Key_2)), 2);
    EXPECT_EQ(CanvasKeyMap::doorNumber(KeyPress::of(Qt::Key_2, Qt::KeypadModifier)), 0);
    EXPECT_EQ(
        CanvasKeyMap::doorNumber(KeyPress::of(Qt::Key_2, {}, QString(), 88)), 0); // keypad 2 by position
    // On another layout the top-row key still counts by position.
    EXPECT_EQ(CanvasKeyMap::doorNumber(KeyPress::of(Qt::Key_Eacute, {}, QStringLiteral("é"), 11)), 2);
    // "b" asks the application for a build of the card; a build card has none.
    EXPECT_TRUE(decide(letter("b")).consumed);
    EXPECT_TRUE(press(letter("b")));
    EXPECT_EQ(host.built, QList<QUuid> { cardId(1) });
}

TEST_F(KeyMapTest, SelectAllAndItsRefusals)
{
    SessionStage::view(*session).setSelection({ cardId(2) });
    SessionStage::view(*session).setFocusID(cardId(2));
    EXPECT_TRUE(press(letter("a", Qt::ControlModifier)));
    // Select-all takes all four cards of the small deck and drops the focus.
    EXPECT_EQ(session->view().selection().size(), 4);
    EXPECT_FALSE(session->view().focusID());
    SessionStage::panels(*session).setDeckOpen(true);
    EXPECT_FALSE(press(letter("a", Qt::ControlModifier)));
    SessionStage::panels(*session).setDeckOpen(false);
    // An empty replay set leaves nothing visible to select, so the press is refused.
    SessionStage::replay(*session).setVisible(QSet<QUuid> {});
    EXPECT_FALSE(press(letter("a", Qt::ControlModifier)));
}

TEST_F(KeyMapTest, LettersActOnTheOpenCardOrTheSelection)
{
    SessionStage::view(*session).setFocusID(cardId(2));
    SessionStage::panels(*session).setOpenCardID(cardId(1));
    // The open card wins over the focused one as the target.
    EXPECT_TRUE(press(letter("k")));
    EXPECT_TRUE(session->project().cards.find(cardId(1))->kept);
    EXPECT_FALSE(session->project().cards.find(cardId(2))->kept);
    EXPECT_EQ(session->panels().openCardID(), cardId(1)); // left open

    SessionStage::panels(*session).setOpenCardID(std::nullopt);
    SessionStage::view(*session).setSelection({ cardId(1), cardId(2), cardId(3) });
    // With no open card, the key acts on each selected card. Card 1 was already kept above.
    EXPECT_TRUE(press(letter("k")));
    EXPECT_TRUE(session->project().cards.find(cardId(2))->kept);
    EXPECT_TRUE(session->project().cards.find(cardId(3))->kept);

    // The starting card takes s and c, not d, g and w.
    SessionStage::view(*session).setSelection({});
    SessionStage::view(*session).setFocusID(cardId(0));
    EXPECT_FALSE(decide(letter("d")).consumed);
    EXPECT_FALSE(decide(letter("g")).consumed);
    EXPECT_FALSE(decide(letter("w")).consumed);
    EXPECT_TRUE(decide(letter("s")).consumed);
    EXPECT_TRUE(decide(letter("c")).consumed);
    // "c" folds the card, which the project records in its optional `collapsed` field.
    EXPECT_TRUE(press(letter("c"))); // folds the start's branch
    EXPECT_TRUE(session->project().cards.find(cardId(0))->collapsed.value_or(false));

    SessionStage::view(*session).setFocusID(std::nullopt);
    EXPECT_FALSE(press(letter("n"))); // no target
    EXPECT_FALSE(press(letter("f")));
    SessionStage::panels(*session).setOpenCardID(cardId(2));
    // "f" needs a focused card, but "n" can act on the open card and turns it to its back side.
    EXPECT_FALSE(decide(letter("f")).consumed); // an open card is not a focused one
    EXPECT_TRUE(press(letter("n")));
    EXPECT_EQ(session->panels().openSide(), ProjectSession::OpenSide::Back);
}

TEST_F(KeyMapTest, ArrowsReturnAndDelete)
{
    // The first arrow only focuses the starting card; the next goes to its newest child.
    EXPECT_TRUE(press(KeyPress::of(Qt::Key_Down)));
    EXPECT_EQ(session->view().focusID(), cardId(0));
    EXPECT_TRUE(press(KeyPress::of(Qt::Key_Right)));
    EXPECT_EQ(session->view().focusID(), cardId(2));
    EXPECT_TRUE(press(KeyPress::of(Qt::Key_Left)));
    EXPECT_EQ(session->view().focusID(), cardId(0));

    SessionStage::view(*session).setFocusID(cardId(1));
    // With no door cursor, Up starts at the last door, index 2. Down from the last door then wraps
    // to index 0.
    EXPECT_TRUE(press(KeyPress::of(Qt::Key_Up)));
    EXPECT_EQ(session->view().doorCursor(), 2);
    EXPECT_TRUE(press(KeyPress::of(Qt::Key_Down)));
    EXPECT_EQ(session->view().doorCursor(), 0);
    SessionStage::view(*session).setDoorCursor(std::nullopt);
    // With the cursor cleared, Return opens the focused card rather than a door.
    EXPECT_TRUE(press(KeyPress::of(Qt::Key_Return)));
    EXPECT_EQ(session->panels().openCardID(), cardId(1));
    EXPECT_FALSE(press(KeyPress::of(Qt::Key_Enter))); // a card is open
    EXPECT_FALSE(press(KeyPress::of(Qt::Key_Left))); // the open card covers the table
    SessionStage::panels(*session).setOpenCardID(std::nullopt);

    SessionStage::view(*session).setSelection({});
    EXPECT_FALSE(press(KeyPress::of(Qt::Key_Backspace))); // nothing selected
    SessionStage::view(*session).setSelection({ cardId(2), cardId(3) });
    // Delete removes every selected card from the project.
    EXPECT_TRUE(press(KeyPress::of(Qt::Key_Delete)));
    EXPECT_FALSE(session->project().cards.contains(cardId(2)));
    EXPECT_FALSE(session->project().cards.contains(cardId(3)));
}

TEST_F(KeyMapTest, EscapeBacksOutOneLayerAtATime)
{
    SessionStage::view(*session).setFocusID(cardId(1));
    SessionStage::view(*session).setSelection({ cardId(1) });
    SessionStage::view(*session).setDoorCursor(1);
    SessionStage::search(*session).setOpen(true);
    SessionStage::search(*session).setQuery(QStringLiteral("card"));
    SessionStage::panels(*session).setDeckOpen(true);
    SessionStage::panels(*session).setOpenCardID(cardId(2));
    SessionStage::panels(*session).setAddingDoorTo(cardId(1));
    SessionStage::panels(*session).setDraft(
        Draft { cardId(50), std::nullopt, QRectF(0, 0, 300, 150), QString(), QString() });

    const KeyPress escape = KeyPress::of(Qt::Key_Escape);
    // Each Escape peels one layer, in the order `decide` reports: draft, open card, deck, search,
    // door cursor, then two `ClearAll` presses before everything checked below is empty.
    const QList<KeyRow> ladder { KeyRow::DiscardDraft, KeyRow::CloseCard, KeyRow::CloseDeck,
        KeyRow::CloseSearch, KeyRow::ClearDoorCursor, KeyRow::ClearAll, KeyRow::ClearAll };
    for (KeyRow row : ladder) {
        EXPECT_EQ(decide(escape).row, row);
        EXPECT_TRUE(press(escape));
    }
    EXPECT_FALSE(session->panels().draft());
    EXPECT_FALSE(session->panels().openCardID());
    EXPECT_FALSE(session->panels().deckOpen());
    EXPECT_FALSE(session->search().isOpen());
    EXPECT_TRUE(session->search().query().isEmpty());
    EXPECT_FALSE(session->view().doorCursor());
    EXPECT_FALSE(session->panels().addingDoorTo());
    EXPECT_TRUE(session->view().selection().isEmpty());
    EXPECT_FALSE(session->view().focusID());

    SessionStage::panels(*session).setDraft(
        Draft { cardId(50), std::nullopt, QRectF(0, 0, 300, 150), QString(), QString() });
    // A visible replay is the outermost layer: Escape stops it before touching the draft set just
    // above.
    SessionStage::replay(*session).setVisible(QSet<QUuid> { cardId(0) });
    EXPECT_EQ(decide(escape).row, KeyRow::StopReplay);
    EXPECT_TRUE(press(escape));
    EXPECT_FALSE(session->replay().visible());
    EXPECT_TRUE(session->panels().draft()); // the replay went first
}

TEST_F(KeyMapTest, OverlaysPassLettersOnUnlessACardIsOpen)
{
    SessionStage::view(*session).setFocusID(cardId(1));
    SessionStage::panels(*session).setDeckOpen(true);
    // An open deck blocks card letters unless a card is open on top of it.
    EXPECT_EQ(decide(letter("k")).row, KeyRow::Blocked);
    EXPECT_FALSE(press(letter("k")));
    SessionStage::panels(*session).setOpenCardID(cardId(1));
    EXPECT_EQ(decide(letter("k")).row, KeyRow::KeepTarget);
    SessionStage::panels(*session).setOpenCardID(std::nullopt);
    SessionStage::panels(*session).setDeckOpen(false);
    SessionStage::panels(*session).setOpenLandingID(cardId(9));
    // The landing sheet routes keys to the screen and keeps Escape from the canvas.
    EXPECT_EQ(decide(KeyPress::of(Qt::Key_Down)).row, KeyRow::Screen);
    EXPECT_FALSE(press(KeyPress::of(Qt::Key_Escape))); // the landing sheet takes Escape too
    SessionStage::panels(*session).setOpenLandingID(std::nullopt);
    session->thinking().showHarness(HarnessPanel::Review);
    EXPECT_TRUE(CanvasKeyMap::overlaysBlockCanvas(*session));
    EXPECT_EQ(decide(letter("k")).row, KeyRow::Screen); // the thinking panel holds the keyboard
    EXPECT_FALSE(press(KeyPress::of(Qt::Key_Escape)));
}

TEST_F(KeyMapTest, DoorsDecisionsAndNewCards)
{
    SessionStage::view(*session).setFocusID(cardId(1));
    SessionStage::panels(*session).setOpenCardID(cardId(1));
    // A door key on the open card closes it and starts one pending slot for that door.
    EXPECT_TRUE(press(digit(2)));
    EXPECT_FALSE(session->panels().openCardID()); // the open card closes first
    EXPECT_EQ(session->dealing().pending().size(), 1);
    EXPECT_TRUE(press(letter("d")));
    EXPECT_TRUE(session->project().cards.find(cardId(1))->decided);
    EXPECT_FALSE(decide(letter("e")).consumed); // its text fits and it is not widened

    // A 1000 by 800 viewport with the camera at (400, 400), scale 1. The check is only that the
    // new draft touches the box from the origin to 1400.
    SessionStage::view(*session).setViewport({ 1000, 800 });
    SessionStage::view(*session).setCamera(Camera { 400, 400, 1 });
    EXPECT_TRUE(press(letter("n", Qt::ShiftModifier)));
    ASSERT_TRUE(session->panels().draft());
    EXPECT_TRUE(session->panels().draft()->rect.intersects(QRectF(0, 0, 1400, 1400)));
}

TEST_F(CanvasTest, ADoubleClickOnEmptyTableLeavesTheNewDraftOpen)
{
    show(smallDeck());
    const QPointF at(550, 300);
    // Mouse moves carry no button; a release reports no buttons still held.
    auto send = [&](QEvent::Type type) {
        QMouseEvent event(type, at, canvas->mapToGlobal(at),
            type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(canvas.get(), &event);
    };
    // Follows Qt's order for a double click: press, release, double-click, release.
    send(QEvent::MouseButtonPress);
    send(QEvent::MouseButtonRelease);
    send(QEvent::MouseButtonDblClick);
    send(QEvent::MouseButtonRelease);
    ASSERT_TRUE(session->panels().draft());
    EXPECT_FALSE(session->view().focusID());
}

} // namespace

} // namespace qh::canvastest
