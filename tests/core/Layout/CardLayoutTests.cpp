#include "Layout/CardLayout.h"

#include "core/TestDecks.h"

#include <gtest/gtest.h>

#include <QLineF>

#include <cmath>
#include <numbers>

namespace qh {
namespace {

using namespace test;
using CardLayout::Direction;

const QSizeF slotSize(300, 236);

TEST(CardLayout, BranchesTurnIntoDirections)
{
    const std::pair<qint64, Direction> cases[] = {
        { 0, Direction::Left },
        { 1, Direction::Right },
        { 2, Direction::Down },
        { 3, Direction::Up },
        { 4, Direction::Left },
        { 7, Direction::Up },
        { -1, Direction::Right },
        { -6, Direction::Right },
    };
    for (const auto& [branch, direction] : cases)
        EXPECT_EQ(CardLayout::directionForBranch(branch), direction) << branch;

    EXPECT_EQ(CardLayout::directionFromRaw(3), Direction::Up);
    EXPECT_EQ(CardLayout::directionFromRaw(4), std::nullopt);
    EXPECT_EQ(CardLayout::directionFromRaw(-1), std::nullopt);
    EXPECT_EQ(CardLayout::dx(Direction::Left), -1);
    EXPECT_EQ(CardLayout::dy(Direction::Up), -1);
    EXPECT_EQ(CardLayout::dy(Direction::Right), 0);
    EXPECT_TRUE(CardLayout::isHorizontal(Direction::Right));
    EXPECT_FALSE(CardLayout::isHorizontal(Direction::Down));
}

TEST(CardLayout, OpeningDealPutsTheSlotsLeftRightAndBelowTheRoot)
{
    const PlacedDeck deck { { 0, rootCardFrame, {}, CardOrigin::Root } };
    QList<QRectF> reserved;
    const QPointF expected[] = { { -376, -8 }, { 456, -8 }, { 40, 284 } };
    for (int branch = 0; branch < 3; ++branch) {
        const QPointF spot
            = CardLayout::placeChild(deck.card(0), slotSize, branch, deck.project, reserved, {});
        EXPECT_EQ(spot, expected[branch]) << branch;
        reserved.append(QRectF(spot, slotSize));
    }
}

TEST(CardLayout, SideSlotsTryAboveThenBelowTheFirstOne)
{
    const PlacedDeck deck { { 0, rootCardFrame, {}, CardOrigin::Root } };
    // Right of the root: the column centred on its middle, one height + 30 apart.
    const double x0 = 380 + 76;
    const double y0 = 110 - 118;
    const double step = 236 + 30;
    // Further out in the column, the connector to a slot would run through the slots
    // already reserved, so only the first three come in this order.
    const QPointF order[] = { { x0, y0 }, { x0, y0 - step }, { x0, y0 + step } };
    QList<QRectF> reserved;
    for (const QPointF& expected : order) {
        const QPointF spot = CardLayout::placeChild(deck.card(0), slotSize, 1, deck.project, reserved, {});
        EXPECT_EQ(spot, expected);
        reserved.append(QRectF(spot, slotSize));
    }
    // A reserved rectangle merely within 18 points of the first slot is enough to skip it.
    const QList<QRectF> near { QRectF(x0, y0 + 236 + 17, 300, 100) };
    EXPECT_EQ(
        CardLayout::placeChild(deck.card(0), slotSize, 1, deck.project, near, {}), QPointF(x0, y0 - step));
}

TEST(CardLayout, RowSlotsBelowAndAboveStepByWidthPlus45Point6)
{
    const PlacedDeck deck { { 0, rootCardFrame, {}, CardOrigin::Root } };
    const QList<QRectF> first { QRectF(40, 284, 300, 236) };
    EXPECT_EQ(
        CardLayout::placeChild(deck.card(0), slotSize, 2, deck.project, first, {}), QPointF(40 - 345.6, 284));
    EXPECT_EQ(
        CardLayout::placeChild(deck.card(0), slotSize, 3, deck.project, {}, {}), QPointF(40, -64 - 236));
}

TEST(CardLayout, ChildSlotWhoseConnectorCrossesACardIsSkipped)
{
    // A small card sits in the gap under the root, clear of the first slot but on the
    // straight connector to it.
    const PlacedDeck deck { { 0, rootCardFrame, {}, CardOrigin::Root }, { 1, { 175, 230, 30, 30 } } };
    const QPointF spot = CardLayout::placeChild(deck.card(0), slotSize, 2, deck.project, {}, {});
    EXPECT_EQ(spot, QPointF(40 - 345.6, 284));
    const CardLayout::Obstacles grid(deck.project, {}, {});
    EXPECT_TRUE(grid.isFree(QRectF(40, 284, 300, 236), 18));
    EXPECT_FALSE(grid.connectorClear(rootCardFrame, QRectF(40, 284, 300, 236), { testId(0) }, std::nullopt));
}

TEST(CardLayout, ChildConnectorLeavesAtTheDoorHeight)
{
    // A card just right of the root's lower half: the straight connector at mid height
    // passes above it, the one leaving at the door's height does not.
    const PlacedDeck deck { { 0, { 0, 0, 380, 400 }, {}, CardOrigin::Root }, { 1, { 395, 280, 40, 100 } } };
    const QSizeF size(300, 150);
    const QPointF free = CardLayout::placeChild(deck.card(0), size, 1, deck.project, {}, {});
    const QPointF pinned = CardLayout::placeChild(deck.card(0), size, 1, deck.project, {}, 330.0);
    EXPECT_EQ(free, QPointF(456, 125));
    EXPECT_NE(pinned, free);
}

TEST(CardLayout, FindFreeSpotPrefersAClearConnectorWithin41Rings)
{
    const QSizeF size(300, 220);
    const QRectF from(-3300, -110, 300, 220);
    // A tall wall between `from` and near: every spot right of it has a crossed connector.
    const auto withWallAt = [](double x) {
        CardLayout::Obstacles grid;
        grid.add(freshTestId(), { x, -5000, 100, 10000 });
        return grid;
    };
    const CardLayout::Obstacles closeWall = withWallAt(-1100);
    const QPointF clear = CardLayout::findFreeSpot({ 0, 0 }, size, closeWall, from, {});
    EXPECT_LT(clear.x() + 300, -1100); // left of the wall, with a clear connector
    EXPECT_TRUE(closeWall.connectorClear(from, QRectF(clear, size), {}, std::nullopt));

    // Beyond ring 41 a crossed spot found earlier wins: here the centre itself.
    const CardLayout::Obstacles farWall = withWallAt(-1900);
    EXPECT_EQ(CardLayout::findFreeSpot({ 0, 0 }, size, farWall, from, {}), QPointF(-150, -110));

    // Without a connector to avoid, the first free spot wins.
    EXPECT_EQ(CardLayout::findFreeSpot({ 0, 0 }, size, closeWall, std::nullopt, {}), QPointF(-150, -110));

    // Nothing free within 80 rings: the spot centred on near.
    CardLayout::Obstacles full;
    full.add(std::nullopt, { -4000, -4000, 8000, 8000 });
    EXPECT_EQ(CardLayout::findFreeSpot({ 10, 20 }, size, full, from, {}), QPointF(-140, -90));
}

TEST(CardLayout, PlaceFreeTakesTheFirstFreeSpotAroundThePoint)
{
    const QSizeF size(300, 150);
    EXPECT_EQ(CardLayout::placeFree({ 100, 100 }, size, Project {}, {}, {}), QPointF(-50, 25));

    // The spot centred on the point is taken: nothing on rings 1 to 4 keeps 18 points
    // from it, but ring 5 does, below it.
    const PlacedDeck deck { { 1, { -50, 25, 300, 150 } } };
    const QPointF spot = CardLayout::placeFree({ 100, 100 }, size, deck.project, {}, {});
    const CardLayout::Obstacles grid(deck.project, {}, {});
    EXPECT_TRUE(grid.isFree(QRectF(spot, size), 18));
    EXPECT_NEAR(QLineF(QRectF(spot, size).center(), QPointF(100, 100)).length(), 200, 1e-9);
    EXPECT_GT(spot.y(), 25);
}

TEST(CardLayout, PlaceFreeAvoidsCrossingsToTheCardsItConnectsTo)
{
    // From a card far to the left, a wall stands in front of near; a spot with a clear
    // connector lies past the wall's end within 60 rings.
    const QRectF from(-2000, -110, 300, 220);
    const PlacedDeck deck { { 1, from }, { 2, { -600, -700, 60, 1400 } } };
    const QSizeF size(300, 220);
    const QPointF spot = CardLayout::placeFree({ 0, 0 }, size, deck.project, {}, { from });
    const CardLayout::Obstacles grid(deck.project, {}, {});
    EXPECT_EQ(grid.crossings(from, QRectF(spot, size)), 0);
    EXPECT_TRUE(grid.isFree(QRectF(spot, size), 18));
    EXPECT_NE(spot, QPointF(-150, -110));

    // When every spot crosses, the one with the fewest crossings and the nearest ring wins.
    const QRectF farFrom(-3300, -110, 300, 220);
    const PlacedDeck walled { { 1, farFrom }, { 2, { -2900, -5000, 60, 10000 } } };
    EXPECT_EQ(CardLayout::placeFree({ 0, 0 }, size, walled.project, {}, { farFrom }), QPointF(-150, -110));

    // A post in front of near adds a second crossing to the spots of rings 0 and 1 but not
    // to some of ring 2: one crossing on ring 2 (900 + 2 * 40 = 980) beats two crossings
    // at the centre (2 * 900 = 1800).
    const PlacedDeck posted { { 1, farFrom }, { 2, { -2900, -5000, 60, 10000 } },
        { 3, { -400, -55, 60, 110 } } };
    const CardLayout::Obstacles postedGrid(posted.project, {}, {});
    EXPECT_EQ(postedGrid.crossings(farFrom, { QPointF(-150, -110), size }), 2);
    const QPointF past = CardLayout::placeFree({ 0, 0 }, size, posted.project, {}, { farFrom });
    const double diagonal = 80 * std::cos(std::numbers::pi / 4); // ring 2, candidate 2 of 16
    EXPECT_NEAR(past.x(), -150 + diagonal, 1e-9);
    EXPECT_NEAR(past.y(), -110 + diagonal, 1e-9);
    EXPECT_EQ(postedGrid.crossings(farFrom, { past, size }), 1);
}

TEST(CardLayout, PlaceGroupLaysRowsOfEqualColumnsAroundThePoint)
{
    const QList<QSizeF> sizes { { 300, 200 }, { 320, 236 }, { 300, 220 }, { 300, 200 }, { 300, 180 } };
    // Block: 3·42 + 4·320 = 1406 wide, 236 + 42 + 180 = 458 tall, centred on (0, 0).
    const QList<QPointF> expected { { -703, -229 }, { -703 + 362, -229 }, { -703 + 724, -229 },
        { -703 + 1086, -229 }, { -703, -229 + 236 + 42 } };
    EXPECT_EQ(CardLayout::placeGroup(sizes, { 0, 0 }, Project {}, {}, 4), expected);
    EXPECT_TRUE(CardLayout::placeGroup({}, { 0, 0 }, Project {}, {}, 4).isEmpty());
    // Fewer than one per row places one per row.
    EXPECT_EQ(CardLayout::placeGroup({ { 300, 100 }, { 300, 100 } }, { 0, 0 }, Project {}, {}, 0),
        (QList<QPointF> { { -150, -121 }, { -150, 21 } }));

    // The whole block moves off a reserved rectangle.
    const QList<QRectF> reserved { QRectF(-10, -10, 20, 20) };
    const QList<QPointF> moved = CardLayout::placeGroup(sizes, { 0, 0 }, Project {}, reserved, 4);
    EXPECT_NE(moved.first(), expected.first());
    EXPECT_EQ(moved.last() - moved.first(), expected.last() - expected.first());
}

TEST(CardLayout, ResolveDropLeavesACardWithRoomAndMovesAnOverlappingOne)
{
    PlacedDeck deck { { 1, { 0, 0, 300, 220 } }, { 2, { 310, 0, 300, 220 } } };
    // 10 points away: within 18 but outside 8, so it stays.
    EXPECT_EQ(CardLayout::resolveDrop(deck.card(2), deck.project), std::nullopt);

    // Dropped 200 points onto card 1: the first free spot on the rings around it lies
    // straight to the right, 240 out. Its own old place is no obstacle.
    deck.change(2, [](Card& c) { c.x = 100; });
    EXPECT_EQ(CardLayout::resolveDrop(deck.card(2), deck.project), QPointF(340, 0));

    // Nowhere to go: it stays where it is, as a value.
    deck.add({ 3, { -4000, -4000, 8000, 8000 } });
    EXPECT_EQ(CardLayout::resolveDrop(deck.card(2), deck.project), QPointF(100, 0));
}

TEST(CardLayout, PlacementSkipsCardsWithoutUsableFrames)
{
    PlacedDeck deck { { 0, rootCardFrame, {}, CardOrigin::Root }, { 1, { 1e300, 1e300, 300, 220 } },
        { 2, { 456, -8, 300, 220 } } };
    deck.change(2, [](Card& c) { c.width = std::nan(""); });
    EXPECT_EQ(CardLayout::placeChild(deck.card(0), slotSize, 1, deck.project, {}, {}), QPointF(456, -8));
    EXPECT_EQ(CardLayout::resolveDrop(deck.card(1), deck.project), std::nullopt);
}

} // namespace
} // namespace qh
