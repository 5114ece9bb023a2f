/*
 * Tests how SessionNavigator and the session's view state handle selection, drags, focus and the
 * door cursor, the unseen-responses list, activation and keyboard moves. It also checks how
 * DeckSearch follows both its query and the deck. Each test opens spread, where card 2 being user
 * positioned keeps the tree where it was laid out. SessionStage sets view, panel and search state
 * directly wherever the session's own work would set it.
 */
#include "LayoutSessionTest.h"
#include "app/Session/SessionStage.h"

#include "Layout/CardLayout.h"
#include "Session/CameraMath.h"
#include "Session/SessionNavigator.h"

using namespace qh;
using namespace qh::session_test;

namespace {

using SelectionTest = LayoutSessionTest;
using FocusTest = LayoutSessionTest;
using SearchTest = LayoutSessionTest;

// A hand-arranged deck (no tidy moves anything): a root with two children far apart,
// and a grandchild.
TestDeck spread()
{
    TestDeck deck;
    deck.root(1, QRectF(0, 0, 380, 220))
        .add(2, QRectF(600, 0, 300, 220), 1)
        .add(3, QRectF(-600, 0, 300, 220), 1)
        .add(4, QRectF(1200, 0, 300, 220), 2);
    deck.change(2, [](Card& c) { c.userPositioned = true; });
    deck.project = measured(deck.project);
    return deck;
}

} // namespace

TEST_F(SelectionTest, PlainAndExtendingClicksSetSelectionAndFocus)
{
    open(spread().project);
    session->navigator().select(cardId(2), false);
    EXPECT_EQ(session->view().selection(), QSet<QUuid> { cardId(2) });
    EXPECT_EQ(session->view().focusID(), cardId(2));

    session->navigator().select(cardId(2), true);
    EXPECT_TRUE(session->view().selection().isEmpty())
        << "extending with the only selected card deselects it";
    EXPECT_EQ(session->view().focusID(), cardId(2)) << "and leaves the focus";

    // Traced: select 3 gives {3}. Extending with 4 gives {3, 4} and focus 4, and with 2 gives {2,
    // 3, 4} and focus 2. Extending with 4 again removes it while the focus stays on 2. Extending
    // with 2 again leaves {3}, so the focus moves to card 3.
    session->navigator().select(cardId(3), false);
    session->navigator().select(cardId(4), true);
    EXPECT_EQ(session->view().selection(), (QSet<QUuid> { cardId(3), cardId(4) }));
    EXPECT_EQ(session->view().focusID(), cardId(4));
    session->navigator().select(cardId(2), true);
    session->navigator().select(cardId(4), true);
    EXPECT_EQ(session->view().focusID(), cardId(2)) << "deselected, not the only one left: the focus stays";
    session->navigator().select(cardId(2), true);
    EXPECT_EQ(session->view().focusID(), cardId(3)) << "the one remaining card";
}

TEST_F(SelectionTest, AClickIsNoMoveAndADragMovesTheSelectionAsOneUndoStep)
{
    const TestDeck deck = spread();
    open(deck.project);
    turns(2);
    const qint64 revision = session->projectRevision();
    // A half-pixel drag makes one drag offset, but ending it changes no revision and pushes no
    // undo step, so it counts as a click.
    session->navigator().dragChanged(cardId(3), QSizeF(0.5, -0.5), false);
    EXPECT_EQ(session->view().dragOffsets().size(), 1);
    session->navigator().dragEnded(cardId(3));
    EXPECT_TRUE(session->view().dragOffsets().isEmpty());
    EXPECT_EQ(session->projectRevision(), revision);
    EXPECT_EQ(session->undoStack().count(), 0);

    session->navigator().select(cardId(3), false);
    session->navigator().select(cardId(4), true);
    // Dragging a selected card moves the whole selection {3, 4}; starting a drag on unselected
    // card 2 replaces that with card 2 and its subtree, card 4.
    session->navigator().dragChanged(cardId(4), QSizeF(0, 800), true);
    EXPECT_EQ(session->view().dragOffsets().size(), 2) << "the selection, not the subtree";
    session->navigator().dragChanged(cardId(2), QSizeF(0, 800), true);
    EXPECT_EQ(session->view().dragOffsets().keys().size(), 2) << "an unselected card with its subtree";
    EXPECT_TRUE(session->view().dragOffsets().contains(cardId(4)));
    session->navigator().dragEnded(cardId(2));
    // Card 2 started at (600, 0) and moved by (0, 800). Card 4 moved with it and is marked user
    // positioned; card 3's offset was dropped, so it is not.
    EXPECT_EQ(card(2).frame().topLeft(), QPointF(600, 800)) << "open space: exactly where it was dropped";
    EXPECT_TRUE(card(4).userPositioned);
    EXPECT_FALSE(card(3).userPositioned);
    EXPECT_EQ(session->undoStack().undoText(), QStringLiteral("Move"));
}

TEST_F(SelectionTest, ACardDroppedOnAnotherIsEasedOffAndOneUndoPutsItBack)
{
    open(spread().project);
    turns(2);
    const qint64 revision = session->projectRevision();
    // Card 3 moves from (-600, 0) to (0, 20), on top of card 1 at (0, 0, 380, 220); the ease-off
    // is a second revision but shares the move's undo step.
    session->navigator().dragChanged(cardId(3), QSizeF(600, 20), false); // onto card 1
    session->navigator().dragEnded(cardId(3));
    EXPECT_EQ(session->projectRevision(), revision + 2) << "the move, then the settled place";
    EXPECT_EQ(session->undoStack().count(), 1);
    EXPECT_FALSE(card(3).frame().intersects(card(1).frame()));
    session->undoStack().undo();
    EXPECT_EQ(card(3).frame().topLeft(), QPointF(-600, 0));
}

TEST_F(FocusTest, TheFocusChangeClearsTheDoorCursorOnlyForAnotherCard)
{
    TestDeck deck = spread();
    deck.doors(2, 2);
    open(deck.project);
    SessionStage::view(*session).setFocusID(cardId(2));
    // Card 2's family is its parent 1, itself and its child 4.
    EXPECT_EQ(session->view().family(), (QSet<QUuid> { cardId(1), cardId(2), cardId(4) }));
    // With no door under the cursor, stepping back lands on the last door (1 of 2), and stepping
    // forward from there wraps to 0.
    session->navigator().moveDoorCursor(-1);
    EXPECT_EQ(session->view().doorCursor(), 1);
    session->navigator().moveDoorCursor(1);
    EXPECT_EQ(session->view().doorCursor(), 0);
    // Focusing the same card again keeps the cursor; focusing card 3 clears it, and card 3 has no
    // doors to step through.
    SessionStage::view(*session).setFocusID(cardId(2));
    EXPECT_EQ(session->view().doorCursor(), 0);
    SessionStage::view(*session).setFocusID(cardId(3));
    EXPECT_FALSE(session->view().doorCursor());
    session->navigator().moveDoorCursor(1);
    EXPECT_FALSE(session->view().doorCursor()) << "a card without doors";
}

TEST_F(FocusTest, FocusingOrRevealingACardTakesItOffTheUnseenList)
{
    open(spread().project);
    // Card 2 is listed twice, and focusing it removes both entries.
    SessionStage::view(*session).setUnseenResponses({ cardId(2), cardId(3), cardId(4), cardId(2) });
    SessionStage::view(*session).setFocusID(cardId(2));
    EXPECT_EQ(session->view().unseenResponses(), (QList<QUuid> { cardId(3), cardId(4) }));
    // Revealing card 9, which is not in the deck, leaves the list alone; revealing card 4 removes
    // it.
    session->navigator().reveal(cardId(9), false);
    session->navigator().reveal(cardId(4), false);
    EXPECT_EQ(session->view().unseenResponses(), QList<QUuid> { cardId(3) });
}

TEST_F(FocusTest, ActivatingOpensTheCardFrontWhenNoDoorIsUnderTheCursor)
{
    TestDeck deck = spread();
    deck.doors(2, 4);
    open(deck.project);
    SessionStage::view(*session).setFocusID(cardId(2));
    session->navigator().moveDoorCursor(-1);
    ASSERT_EQ(session->view().doorCursor(), 3);
    SessionStage::changeWithoutUndo(
        *session, [](Project& d) { d.cards.update(cardId(2), [](Card& c) { c.doors.resize(2); }); });
    SessionStage::panels(*session).setOpenSide(PanelState::OpenSide::Back);
    session->navigator().activateFocused(false, false);
    EXPECT_EQ(session->panels().openCardID(), cardId(2));
    EXPECT_EQ(session->panels().openSide(), ProjectSession::OpenSide::Front);
}

TEST_F(FocusTest, KeyboardMovesRevealTheCardTheyReach)
{
    TestDeck deck = spread();
    // Card 1's door 0 leads to card 2 and its door 1 leads nowhere; card 2's door 0 leads to card
    // 4, and card 2 is folded.
    deck.doors(1, 2, { 2, 0 }).doors(2, 1, { 4 });
    deck.change(2, [](Card& c) { c.collapsed = true; });
    open(deck.project);

    // Card 2 lies to the right of the starting card, at x 600.
    session->navigator().moveFocus(CardLayout::Direction::Right);
    EXPECT_EQ(session->view().focusID(), cardId(2)) << "nothing focused: from the starting card";
    EXPECT_EQ(session->view().selection(), QSet<QUuid> { cardId(2) });

    // Card 4 hangs under folded card 2, so focusing the latest child unfolds card 2 to reach it.
    session->navigator().focusLatestChild();
    EXPECT_EQ(session->view().focusID(), cardId(4));
    EXPECT_FALSE(card(2).collapsed.value_or(false)) << "the folded card was unfolded";

    session->navigator().focusParent();
    EXPECT_EQ(session->view().focusID(), cardId(2));

    session->navigator().backToFork(cardId(4));
    EXPECT_EQ(session->view().focusID(), cardId(1));
    EXPECT_EQ(session->view().doorCursor(), 1) << "set after the reveal cleared it";

    // At scale 2.5 the branch through card 2 is fitted: cards 1, 2 and 4 span x 0 to 1500 (card 3
    // at -600 is off the branch), padded by 30.
    SessionStage::view(*session).setCamera(Camera { 0, 0, 2.5 });
    SessionStage::view(*session).setFocusID(cardId(2));
    session->navigator().focusBranch();
    const QRectF branch = QRectF(0, 0, 1500, 220).adjusted(-30, -30, 30, 30);
    EXPECT_EQ(session->view().camera(), *CameraMath::fitting(branch, session->view().viewport(), 1.0));
}

TEST_F(SearchTest, MatchesFollowTheQueryAndTheDeck)
{
    open(spread().project);
    // The leading space does not stop this query from matching the title Card 2, and no other
    // card's title matches.
    SessionStage::search(*session).setQuery(QStringLiteral(" card 2"));
    ASSERT_EQ(session->search().matches().size(), 1);
    EXPECT_EQ(session->search().matches().first().id, cardId(2));

    // Renaming card 2 drops it from the matches, while card 3's notes match regardless of case;
    // the matches follow the changed deck and the query stays as typed.
    SessionStage::change(*session, QStringLiteral("Edit Card"), [](Project& d) {
        d.cards.update(cardId(2), [](Card& c) { c.title = QStringLiteral("Renamed"); });
        d.cards.update(cardId(3), [](Card& c) { c.notes = QStringLiteral("see CARD 2"); });
    });
    ASSERT_EQ(session->search().matches().size(), 1);
    EXPECT_EQ(session->search().matches().first().id, cardId(3));
    EXPECT_EQ(session->search().query(), QStringLiteral(" card 2"));

    // A query of only spaces matches nothing.
    SessionStage::search(*session).setQuery(QStringLiteral("  "));
    EXPECT_TRUE(session->search().matches().isEmpty());

    // A change made while no query is typed is found by the next one.
    SessionStage::search(*session).setQuery(QString());
    SessionStage::change(*session, QStringLiteral("Edit Card"), [](Project& d) {
        d.cards.update(cardId(1), [](Card& c) { c.body = QStringLiteral("Harbour walk"); });
    });
    // The body of card 1 is searched too, again regardless of case.
    SessionStage::search(*session).setQuery(QStringLiteral("harbour"));
    ASSERT_EQ(session->search().matches().size(), 1);
    EXPECT_EQ(session->search().matches().first().id, cardId(1));
}
