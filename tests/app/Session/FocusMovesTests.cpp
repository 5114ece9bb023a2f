/*
 * Checks the focus moves over a deck built with TestDeck. nearest picks the best card in a
 * direction by distance along plus a weighted distance across. parent and latestChild follow
 * parent ids, links and serials. steppedCursor cycles a door index. backToFork climbs to the
 * closest ancestor that still has an unwalked door, and branchRect bounds a card with its parent
 * and visible descendants. The table cases start from card 1 and compare optional ids, so an
 * expected std::nullopt asserts that no card is found.
 */
#include "Session/FocusMoves.h"

#include "SessionTestDeck.h"

#include <gtest/gtest.h>

using namespace qh;
using namespace qh::session_test;
using Direction = CardLayout::Direction;

namespace {

// A 100 × 100 card whose centre is (cx, cy).
QRectF around(double cx, double cy)
{
    // Offsets by half the side, so around(100, 0) spans x 50…150 and the centres of two cards
    // differ by exactly the numbers passed.
    return QRectF(cx - 50, cy - 50, 100, 100);
}

} // namespace

TEST(FocusMovesTest, NearestScoresAlongPlusWeightedAcrossAndNeedsMoreThanTwentyPoints)
{
    // expected holds a serial, turned into an id by cardId, or nullopt when no card should be
    // chosen.
    struct Case {
        const char* name;
        TestDeck deck;
        Direction direction;
        std::optional<int> expected;
    };
    // From card 1 at the origin, in the first case card 2 scores 100 along and nothing across.
    // Card 3 scores its 50 along plus 30 across, weighted up to 116, so the farther but level card
    // wins. In the down case, card 3's 150 along plus its weighted 100 across must score above
    // card 2's 300. Cards behind the direction, like card 3 at x −300 when moving right, never
    // count. The tie case mirrors cards 7 and 4 about the axis, so their scores are equal.
    const Case cases[] = {
        { "level beats nearer but off to the side (100 against 116)",
            TestDeck().add(1, around(0, 0)).add(2, around(100, 0)).add(3, around(50, 30)), Direction::Right,
            2 },
        { "20 points along is not enough, however close",
            TestDeck().add(1, around(0, 0)).add(2, around(20, 0)).add(3, around(-300, 0)), Direction::Right,
            std::nullopt },
        { "just over 20 points counts", TestDeck().add(1, around(0, 0)).add(2, around(20.5, 0)),
            Direction::Right, 2 },
        { "left", TestDeck().add(1, around(0, 0)).add(2, around(-200, 10)).add(3, around(200, 0)),
            Direction::Left, 2 },
        { "down uses dy along and dx across",
            TestDeck().add(1, around(0, 0)).add(2, around(0, 300)).add(3, around(100, 150)), Direction::Down,
            2 },
        { "up", TestDeck().add(1, around(0, 0)).add(2, around(0, 300)).add(3, around(10, -90)), Direction::Up,
            3 },
        { "a tie goes to the lower serial",
            TestDeck().add(1, around(0, 0)).add(7, around(100, 40)).add(4, around(100, -40)),
            Direction::Right, 4 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case measures from card 1.
        const auto found = FocusMoves::nearest(c.deck.project, cardId(1), c.direction);
        EXPECT_EQ(found, c.expected ? std::optional(cardId(*c.expected)) : std::nullopt);
    }
    // An empty project has no card 1 to start from, so nothing is returned.
    EXPECT_FALSE(FocusMoves::nearest(Project {}, cardId(1), Direction::Right)) << "no starting card";
}

TEST(FocusMovesTest, ParentFallsBackToTheFirstLinkPointingAtTheCard)
{
    TestDeck deck;
    deck.root(1, around(0, 0)).add(2, around(400, 0), 1).add(3, around(0, 400)).add(4, around(400, 400));
    // Going by the expectations, a Link's second field is the card linked from and its third the
    // card linked to: parent(3) expects 4, the source of the first link that ends at card 3.
    deck.project.links = { Link { QUuid::createUuid(), cardId(2), cardId(1) },
        Link { QUuid::createUuid(), cardId(4), cardId(3) },
        Link { QUuid::createUuid(), cardId(2), cardId(3) } };

    // Card 2 has a parentID and no link ends at it, so this checks the parentID path.
    EXPECT_EQ(FocusMoves::parent(deck.project, cardId(2)), cardId(1));
    EXPECT_EQ(FocusMoves::parent(deck.project, cardId(3)), cardId(4)) << "the earlier of two links";
    EXPECT_EQ(FocusMoves::parent(deck.project, cardId(1)), cardId(2)) << "a link counts for the root too";
    // Card 4 has no parentID and no link ends at it.
    EXPECT_FALSE(FocusMoves::parent(deck.project, cardId(4)));
    // Serial 9 is not in the deck.
    EXPECT_FALSE(FocusMoves::parent(deck.project, cardId(9)));
}

TEST(FocusMovesTest, LatestChildIsTheHighestSerial)
{
    TestDeck deck;
    // Card 5 is added before card 3 yet is expected as the latest child, so the order of insertion
    // does not decide; the serial does.
    deck.root(1, around(0, 0))
        .add(5, around(400, 0), 1)
        .add(3, around(400, 200), 1)
        .add(9, around(800, 0), 5);
    EXPECT_EQ(FocusMoves::latestChild(deck.project, cardId(1)), cardId(5));
    EXPECT_EQ(FocusMoves::latestChild(deck.project, cardId(5)), cardId(9));
    EXPECT_FALSE(FocusMoves::latestChild(deck.project, cardId(9)));
}

TEST(FocusMovesTest, DoorCursorWrapsAtBothEnds)
{
    // cursor is the door index before the step and doors is the count; expected is the cursor
    // afterwards.
    struct Case {
        std::optional<int> cursor;
        int step;
        int doors;
        std::optional<int> expected;
    };
    // With three doors, a forward step from no cursor lands on the first door and a backward one
    // on the last, and a step past either end wraps to the other. With no doors, the cursor comes
    // back as it went in.
    const Case cases[] = {
        { std::nullopt, 1, 3, 0 },
        { std::nullopt, -1, 3, 2 },
        { std::nullopt, 0, 3, 2 }, // a step below 1 counts as back
        { 2, 1, 3, 0 },
        { 0, -1, 3, 2 },
        { 1, 1, 3, 2 },
        { 0, -7, 3, 2 },
        { 5, 1, 3, 0 }, // a cursor left beyond the doors comes back into range
        { std::nullopt, 1, 0, std::nullopt }, // no doors: nothing changes
        { 2, 1, 0, 2 },
    };
    for (const Case& c : cases) {
        // value_or(-99) only labels the trace when there is no cursor.
        SCOPED_TRACE(testing::Message() << c.cursor.value_or(-99) << " step " << c.step << " of " << c.doors);
        EXPECT_EQ(FocusMoves::steppedCursor(c.cursor, c.step, c.doors), c.expected);
    }
}

TEST(FocusMovesTest, BackToForkFindsTheNearestAncestorWithAnUnwalkedDoor)
{
    TestDeck deck;
    deck.root(1, around(0, 0)).add(2, around(400, 0), 1).add(3, around(800, 0), 2).add(4, around(1200, 0), 3);
    // The door lists decide which doors of cards 1, 2 and 3 count as walked. A Fork names the card
    // to return to and the door cursor to set there.
    deck.doors(1, 2, { 2, 0 }).doors(2, 1, { 3 }).doors(3, 3, { 4, 0, 0 });

    // From card 4 the climb stops at its parent, card 3, which still has an unwalked door; the
    // cursor is that door's index.
    EXPECT_EQ(FocusMoves::backToFork(deck.project, cardId(4)), (FocusMoves::Fork { cardId(3), 1 }));
    EXPECT_EQ(FocusMoves::backToFork(deck.project, cardId(3)), (FocusMoves::Fork { cardId(1), 1 }))
        << "the card itself does not count; its parent has every door walked";

    // Card 1 now has only walked doors, so no ancestor of card 3 is a fork.
    deck.doors(1, 1, { 2 });
    EXPECT_EQ(FocusMoves::backToFork(deck.project, cardId(3)), (FocusMoves::Fork { cardId(1), std::nullopt }))
        << "every ancestor walked: the root, without a cursor";
    // An unknown card still falls back to the deck's root.
    EXPECT_EQ(
        FocusMoves::backToFork(deck.project, cardId(9)), (FocusMoves::Fork { cardId(1), std::nullopt }));
    // With no cards at all there is no root to fall back on.
    EXPECT_FALSE(FocusMoves::backToFork(Project {}, cardId(9)));

    // Card 3 loses its unwalked doors and card 1 gets card 3 as its parent. Climbing from card 2
    // then runs round 1, 3, 2 with every door walked, and the expected result is empty rather than
    // an endless walk.
    deck.doors(3, 1, { 4 });
    deck.change(1, [](Card& card) { card.parentID = cardId(3); });
    deck.change(1, [](Card& card) { card.origin = CardOrigin::Ai; });
    EXPECT_FALSE(FocusMoves::backToFork(deck.project, cardId(2))) << "a parent cycle ends the walk";
}

TEST(FocusMovesTest, BranchRectHoldsParentAndDescendantsUnlessFolded)
{
    TestDeck deck;
    // Card 1 is card 2's parent, card 3 is its child and card 4 its grandchild; card 5 stands
    // apart.
    deck.root(1, QRectF(0, 0, 100, 100))
        .add(2, QRectF(200, 0, 100, 100), 1)
        .add(3, QRectF(400, 0, 100, 100), 2)
        .add(4, QRectF(400, 300, 100, 50), 3)
        .add(5, QRectF(-900, -900, 10, 10));
    // The union of cards 1 to 4 runs x 0…500, from card 1's left edge to card 3's right edge. It
    // runs y 0…350, down to card 4's bottom at 300 + 50.
    EXPECT_EQ(FocusMoves::branchRect(deck.project, cardId(2)), QRectF(0, 0, 500, 350));
    deck.change(2, [](Card& card) { card.collapsed = true; });
    // Folded, card 2 hides cards 3 and 4, leaving cards 1 and 2: x 0…300, y 0…100.
    EXPECT_EQ(FocusMoves::branchRect(deck.project, cardId(2)), QRectF(0, 0, 300, 100));
    // With no parent and no children, the branch is the card's own frame.
    EXPECT_EQ(FocusMoves::branchRect(deck.project, cardId(5)), QRectF(-900, -900, 10, 10));
    // Serial 8 is not in the deck.
    EXPECT_FALSE(FocusMoves::branchRect(deck.project, cardId(8)));
}
