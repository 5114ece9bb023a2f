/*
 * Checks TidyLayout::positions, which places the tree hanging from the first root card and returns
 * a top-left point for each card it places. The root keeps its own position. A child's side comes
 * from its branch: 0 left, 1 right, 2 below, any other value above, and Build cards always right.
 * Children form rows, or columns, with gaps of 54 vertically and 64 horizontally. Each group is
 * centred on its parent, and cards align on the edge facing the root. Incoming entries take part
 * as if they were cards, and the worked numbers assume a 380 by 220 root at the origin.
 */
#include "Layout/TidyLayout.h"

#include "core/TestDecks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace qh {
namespace {

using namespace test;

// The position 1000,1000 is never used by the layout; only the size matters.
QRectF childFrame(double w = 300, double h = 220)
{
    return { 1000, 1000, w, h };
}

PlacedDeck rootDeck()
{
    // The root is placed at (0,0) in these tests.
    return PlacedDeck { { 0, rootCardFrame, {}, CardOrigin::Root, -1 } };
}

void addChild(PlacedDeck& deck, int n, int parent, qint64 branch, QRectF frame = childFrame())
{
    deck.add({ n, frame, parent, CardOrigin::Ai, branch });
}

TEST(TidyLayout, WorkedExamplesAroundA380By220Root)
{
    struct Child {
        qint64 branch;
        QSizeF size;
        QPointF expected;
    };
    struct Case {
        const char* name;
        QList<Child> children;
    };
    // Below: x = 190 - 150 = 40 and y = 220 + 54 = 274. Two below span 300 + 64 + 300 = 664, so
    // the first starts at 190 - 332 = -142. Above, a 200-high card ends 54 above the root, so it
    // starts at -254. On the right, x = 380 + 64 = 444. Two on the left are 494 tall, centred on y
    // = 110, so they start at 110 - 247 = -137.
    const Case cases[] = {
        { "one below", { { 2, { 300, 220 }, { 40, 274 } } } },
        { "two below", { { 2, { 300, 220 }, { -142, 274 } }, { 2, { 300, 220 }, { 222, 274 } } } },
        { "one above, 200 high", { { 3, { 300, 200 }, { 40, -254 } } } },
        { "two on the left", { { 0, { 300, 220 }, { -364, -137 } }, { 0, { 300, 220 }, { -364, 137 } } } },
        { "one on the right", { { 1, { 300, 220 }, { 444, 0 } } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlacedDeck deck = rootDeck();
        for (int i = 0; i < c.children.size(); ++i)
            addChild(deck, i + 1, 0, c.children[i].branch,
                { 0, 0, c.children[i].size.width(), c.children[i].size.height() });
        const auto positions = TidyLayout::positions(deck.project, {});
        // The count is one for the root plus one per child.
        EXPECT_EQ(positions.size(), c.children.size() + 1);
        EXPECT_EQ(positions.value(testId(0)), QPointF(0, 0));
        for (int i = 0; i < c.children.size(); ++i)
            EXPECT_EQ(positions.value(testId(i + 1)), c.children[i].expected) << i;
    }
}

TEST(TidyLayout, RootChildrenGoToTheSideOfTheirBranch)
{
    const QPointF left(-364, 0), right(444, 0), below(40, 274), above(40, -274);
    // Branches 3, 7 and -1 all go above, while Build cards go right whatever their branch.
    const std::tuple<qint64, CardOrigin, QPointF> cases[] = {
        { 0, CardOrigin::Ai, left },
        { 1, CardOrigin::Ai, right },
        { 2, CardOrigin::Ai, below },
        { 3, CardOrigin::Ai, above },
        { 7, CardOrigin::Ai, above },
        { -1, CardOrigin::Ai, above },
        { 0, CardOrigin::Build, right },
        { 2, CardOrigin::Build, right },
    };
    for (const auto& [branch, origin, expected] : cases) {
        PlacedDeck deck = rootDeck();
        deck.add({ 1, childFrame(), 0, origin, branch });
        EXPECT_EQ(TidyLayout::positions(deck.project, {}).value(testId(1)), expected) << branch;
    }
}

TEST(TidyLayout, WithoutARootThereIsNothingAndARootAloneStaysPut)
{
    // A deck without a root card gives an empty map, even when its other cards form a tree.
    EXPECT_TRUE(TidyLayout::positions(Project {}, {}).isEmpty());
    const PlacedDeck noRoot { { 1, childFrame() }, { 2, childFrame(), 1 } };
    EXPECT_TRUE(TidyLayout::positions(noRoot.project, {}).isEmpty());

    // A root that stands alone keeps its own top-left of (17,-3).
    PlacedDeck alone { { 0, { 17, -3, 380, 220 }, {}, CardOrigin::Root } };
    alone.add({ 5, childFrame() }); // free-standing: not part of the tree
    const auto positions = TidyLayout::positions(alone.project, {});
    EXPECT_EQ(positions.size(), 1);
    EXPECT_EQ(positions.value(testId(0)), QPointF(17, -3));
}

TEST(TidyLayout, SiblingsFollowTheirParentsDoorsThenSerials)
{
    PlacedDeck deck = rootDeck();
    QList<Door> doors;
    for (int i = 0; i < 3; ++i) {
        Door door;
        door.id = freshTestId();
        doors.append(door);
    }
    deck.change(0, [&](Card& root) { root.doors = doors; });
    // Cards 1 to 3 came through doors 2, 0 and 1; cards 4 and 5 through none (5 names a
    // door the parent does not have).
    const std::pair<int, int> viaDoor[] = { { 1, 2 }, { 2, 0 }, { 3, 1 } };
    // The children are added from 5 down to 1, so their order cannot come from the order they were
    // added.
    for (int n = 5; n >= 1; --n)
        addChild(deck, n, 0, 2);
    for (const auto& [n, door] : viaDoor) {
        const QUuid doorId = doors[door].id;
        deck.change(n, [&](Card& c) { c.viaDoorID = doorId; });
    }
    deck.change(5, [](Card& c) { c.viaDoorID = freshTestId(); });
    const TidyLayout::Incoming incoming { testId(9), testId(0), 1, 2, { 300, 220 } };

    const auto positions = TidyLayout::positions(deck.project, { incoming });
    QList<int> leftToRight { 1, 2, 3, 4, 5, 9 };
    std::sort(leftToRight.begin(), leftToRight.end(),
        [&](int a, int b) { return positions.value(testId(a)).x() < positions.value(testId(b)).x(); });
    // Cards that came through a door follow the parent's door order (2 via door 0, 3 via door 1, 1
    // via door 2). Cards 4 and 5, the latter naming a door the parent lacks, come after the door
    // cards.
    EXPECT_EQ(leftToRight, (QList<int> { 2, 3, 9, 1, 4, 5 }));
}

TEST(TidyLayout, CollapsedAndDetachedCardsAreLeftOut)
{
    PlacedDeck deck = rootDeck();
    addChild(deck, 1, 0, 2);
    addChild(deck, 2, 1, 0);
    addChild(deck, 3, 2, 0);
    addChild(deck, 4, 0, 1);
    deck.add({ 5, childFrame(), 77 }); // its parent is no card of the deck
    addChild(deck, 6, 5, 0);
    // Collapsing card 1 keeps card 1 but drops its descendants 2 and 3. Card 5's missing parent
    // drops 5 and its child 6.
    deck.change(1, [](Card& c) { c.collapsed = true; });
    const QList<TidyLayout::Incoming> incoming {
        { testId(20), testId(1), 900, 0, { 300, 220 } }, // under the collapsed card
        { testId(21), testId(2), 900, 0, { 300, 220 } }, // under a hidden card
        { testId(22), testId(20), 900, 0, { 300, 220 } }, // under another incoming card
        { testId(23), testId(99), 900, 0, { 300, 220 } }, // under no card
        { testId(4), testId(0), 900, 3, { 300, 100 } }, // already a card of the deck
        { testId(24), testId(4), 900, 0, { 300, 150 } },
    };
    const auto positions = TidyLayout::positions(deck.project, incoming);
    QList<QUuid> placed = positions.keys();
    std::sort(placed.begin(), placed.end());
    QList<QUuid> expected { testId(0), testId(1), testId(4), testId(24) };
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(placed, expected);
    // Card 4 keeps its own branch 1 and goes right, not above as entry 4's branch 3 would put it.
    EXPECT_EQ(positions.value(testId(4)), QPointF(444, 0)); // the card, not the entry
    // Entry 24 hangs to the right of card 4: x = 444 + 300 + 64 = 808, and y = 110 - 75 = 35 to
    // centre a 150-tall card on card 4.
    EXPECT_EQ(positions.value(testId(24)), QPointF(444 + 300 + 64, 35));

    deck.change(0, [](Card& c) { c.collapsed = true; });
    // With the root itself collapsed, only the root is placed.
    EXPECT_EQ(TidyLayout::positions(deck.project, incoming).size(), 1);
}

TEST(TidyLayout, RowsAreAsTallAsTheirTallestCardAndColumnsAtLeast300Wide)
{
    PlacedDeck deck = rootDeck();
    addChild(deck, 1, 0, 2, childFrame(300, 150));
    addChild(deck, 2, 1, 2, childFrame(300, 150));
    addChild(deck, 3, 0, 0, childFrame(200, 220));
    addChild(deck, 4, 3, 0, childFrame(200, 220));
    const auto positions = TidyLayout::positions(deck.project, {});
    EXPECT_EQ(positions.value(testId(1)).y(), 274);
    // The second row starts after the first row's height of 150 (its tallest card) plus the 54
    // gap.
    EXPECT_EQ(positions.value(testId(2)).y(), 274 + 150 + 54);
    // Column 1 ends 64 left of the root; column 2 is 300 + 64 further out although
    // both cards are 200 wide.
    EXPECT_EQ(positions.value(testId(3)).x(), -64 - 200);
    // Column 1 spans -364..-64 because it is at least 300 wide. Column 2 therefore ends at -428,
    // and its 200-wide card starts at -628.
    EXPECT_EQ(positions.value(testId(4)).x(), -64 - 200 - (300 + 64));
}

TEST(TidyLayout, CardsAlignOnTheEdgeOfTheirRowOrColumnFacingTheRoot)
{
    PlacedDeck deck = rootDeck();
    addChild(deck, 1, 0, 3, childFrame(300, 100));
    addChild(deck, 2, 0, 3, childFrame(300, 200));
    addChild(deck, 3, 0, 2, childFrame(300, 100));
    addChild(deck, 4, 0, 2, childFrame(300, 200));
    addChild(deck, 5, 0, 0, childFrame(200, 220));
    addChild(deck, 6, 0, 0, childFrame(300, 220));
    addChild(deck, 7, 0, 1, childFrame(200, 220));
    addChild(deck, 8, 0, 1, childFrame(300, 220));
    const auto p = TidyLayout::positions(deck.project, {});
    // Above cards share their bottom edge at -54, below cards share their top edge at 274, left
    // cards share their right edge, and right cards share their left edge.
    EXPECT_EQ(p.value(testId(1)).y() + 100, -54);
    EXPECT_EQ(p.value(testId(2)).y() + 200, -54);
    EXPECT_EQ(p.value(testId(3)).y(), 274);
    EXPECT_EQ(p.value(testId(4)).y(), 274);
    EXPECT_EQ(p.value(testId(5)).x() + 200, p.value(testId(6)).x() + 300);
    EXPECT_EQ(p.value(testId(7)).x(), p.value(testId(8)).x());
    // The wide rows push both column groups outward.
    const double rowsLeft = std::min(p.value(testId(1)).x(), p.value(testId(3)).x());
    const double rowsRight = std::max(p.value(testId(2)).x(), p.value(testId(4)).x()) + 300;
    // The two above cards span 664 centred on 190, so the rows start at -142. The left columns
    // then end at -206 instead of -64.
    EXPECT_EQ(rowsLeft, 190 - (600 + 64) / 2.0);
    EXPECT_EQ(p.value(testId(6)).x() + 300, rowsLeft - 64);
    EXPECT_EQ(p.value(testId(7)).x(), rowsRight + 64);
}

TEST(TidyLayout, ChildrenAreCentredUnderTheirParent)
{
    PlacedDeck deck = rootDeck();
    addChild(deck, 1, 0, 2);
    addChild(deck, 2, 1, 2);
    addChild(deck, 3, 1, 2);
    addChild(deck, 4, 1, 2);
    const auto p = TidyLayout::positions(deck.project, {});
    // Three grandchildren: 3·300 + 2·64 = 1028 wide under a 300-wide card, all centred.
    EXPECT_EQ(p.value(testId(2)), QPointF(190 - 514, 274 + 220 + 54));
    EXPECT_EQ(p.value(testId(4)).x(), 190 - 514 + 2 * 364);
    EXPECT_EQ(p.value(testId(1)), QPointF(40, 274));
}

TEST(TidyLayout, TheFirstRootCardLeadsAndFarOffPositionsStayFinite)
{
    PlacedDeck deck = rootDeck();
    addChild(deck, 1, 0, 2);
    deck.add({ 7, { 500, 500, 380, 220 }, {}, CardOrigin::Root, -1 }); // a later root card
    addChild(deck, 8, 7, 2);
    const auto p = TidyLayout::positions(deck.project, {});
    // Only the first root and its child are placed; root 7 and its child 8 are not.
    EXPECT_EQ(p.size(), 2);
    EXPECT_EQ(p.value(testId(1)), QPointF(40, 274));
    EXPECT_FALSE(p.contains(testId(7)));
    EXPECT_FALSE(p.contains(testId(8)));

    deck.change(0, [](Card& c) {
        c.x = 1e300;
        c.y = -1e300;
    });
    const QPointF far = TidyLayout::positions(deck.project, {}).value(testId(1));
    // Adding 40 or 274 to ±1e300 rounds back to the same double, so the child lands exactly on the
    // root's far-off position and stays finite.
    EXPECT_EQ(far.x(), 1e300);
    EXPECT_EQ(far.y(), -1e300);
}

TEST(TidyLayout, UnusableSizesCountAsAStandardCard)
{
    PlacedDeck deck = rootDeck();
    addChild(deck, 1, 0, 2);
    addChild(deck, 2, 0, 2);
    deck.change(1, [](Card& c) {
        c.width = std::nan("");
        c.height = std::numeric_limits<double>::infinity();
    });
    const auto p = TidyLayout::positions(deck.project, {});
    // The NaN width and infinite height count as 300 by 220, which gives the same places as the
    // "two below" case.
    EXPECT_EQ(p.value(testId(1)), QPointF(-142, 274));
    EXPECT_EQ(p.value(testId(2)), QPointF(222, 274));
}

TEST(TidyLayout, CyclesAndVeryDeepChainsEnd)
{
    // The root hangs under its own grandchild.
    PlacedDeck cycle = rootDeck();
    addChild(cycle, 1, 0, 2);
    addChild(cycle, 2, 1, 2);
    cycle.change(0, [](Card& c) { c.parentID = testId(2); });
    const auto cyclic = TidyLayout::positions(cycle.project, {});
    // The root is placed once at (0,0) even though it is also its grandchild's child. Cards 1 and
    // 2 go below in turn, 274 apart.
    EXPECT_EQ(cyclic.size(), 3);
    EXPECT_EQ(cyclic.value(testId(0)), QPointF(0, 0));
    EXPECT_EQ(cyclic.value(testId(2)), QPointF(40, 274 + 274));

    constexpr int depth = 10000;
    PlacedDeck deep = rootDeck();
    for (int n = 1; n <= depth; ++n)
        addChild(deep, n, n - 1, 2);
    const auto p = TidyLayout::positions(deep.project, {});
    EXPECT_EQ(p.size(), depth + 1);
    // Each level is 274 lower, so card n lands at y = 274 · n; all 10001 cards must be placed.
    EXPECT_EQ(p.value(testId(depth)), QPointF(40, 220 + depth * 274.0 - 220));
}

} // namespace
} // namespace qh
