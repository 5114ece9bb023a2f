/*
 * Checks CardLayout::Obstacles, which indexes rectangles in a grid of 360-point cells and answers
 * placement questions against them. Every query goes through cells, so rectangles that are not
 * finite or span more than 400 cells on an axis are never indexed and never get in the way. The
 * tests cover isFree with a clearance, the one-pass isFreeIn that must agree with a built grid,
 * crossings and connectorClear for straight connectors, and the segmentIntersects test beneath
 * them. Obstacles added with a card id can be excluded by id, while reserved rectangles added
 * without one always count.
 */
#include "Layout/Obstacles.h"
#include "Model/Project.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace qh {
namespace {

using CardLayout::Obstacles;

// Packs the column into the high 32 bits and the row into the low 32 as unsigned values, so
// negatives wrap; key(-1, 0) has all high bits set and a zero low word.
qint64 key(qint64 column, qint64 row)
{
    return qint64((quint64(quint32(column)) << 32) | quint32(row));
}

TEST(Obstacles, CellsFloorTowardMinusInfinityAndSkipWhatCannotBeIndexed)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        QRectF rect;
        QList<qint64> keys;
    };
    const Case cases[] = {
        { "inside one cell", { 10, 10, 300, 220 }, { key(0, 0) } },
        { "just left of zero", { -0.5, 10, 300, 220 }, { key(-1, 0), key(0, 0) } },
        { "361 wide", { 0, 0, 361, 10 }, { key(0, 0), key(1, 0) } },
        { "ending on a cell line", { 0, 0, 360, 10 }, { key(0, 0), key(1, 0) } },
        { "far negative", { -721, -1, 1, 1 }, { key(-3, -1), key(-3, 0), key(-2, -1), key(-2, 0) } },
        { "401 cells wide", { 0, 0, 400 * 360, 10 }, {} },
        { "not finite", { nan, 0, 300, 220 }, {} },
        { "infinite", { 0, 0, inf, 220 }, {} },
        { "beyond 32-bit cells", { 1e300, 1e300, 300, 220 }, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Obstacles::cells(c.rect), c.keys);
    }
    // A width of 399 · 360 covers columns 0 to 399, which is 400 cells, the widest that is still
    // indexed.
    EXPECT_EQ(Obstacles::cells({ 0, 0, 399 * 360, 10 }).size(), 400);
}

// Adding the 18-point clearance to the first card's right edge at 300 gives 318. A candidate at
// 317 overlaps, and one at 318 only touches.
TEST(Obstacles, IsFreeKeepsTheClearanceFromEveryObstacle)
{
    Obstacles grid;
    grid.add(QUuid::createUuid(), { 0, 0, 300, 220 });
    grid.add(std::nullopt, { 2000, 0, 300, 220 });
    EXPECT_FALSE(grid.isFree({ 317, 0, 300, 220 }, 18));
    EXPECT_TRUE(grid.isFree({ 318, 0, 300, 220 }, 18)); // touching edges do not overlap
    EXPECT_TRUE(grid.isFree({ 319, 0, 300, 220 }, 18));
    // The reserved rectangle's left edge at 2000, less the 300 clearance, is 1700, and the same
    // clearance reaches down past y = 500, so this candidate overlaps.
    EXPECT_FALSE(grid.isFree({ 1700, 500, 300, 220 }, 300)); // reserved rectangles count too
    EXPECT_TRUE(grid.isFree({ -400, -400, 300, 220 }, 18));
}

// The single question answered by one pass gives the grid's answer, the excluded cards
// left out of both.
TEST(Obstacles, OnePassAnswersAsTheGrid)
{
    Project deck;
    const auto place = [&](const QRectF& frame) {
        Card card;
        card.id = QUuid::createUuid();
        card.x = frame.x();
        card.y = frame.y();
        card.width = frame.width();
        card.height = frame.height();
        deck.cards.insert(card.id, card);
        return card.id;
    };
    const QUuid first = place({ 0, 0, 300, 220 });
    const QUuid second = place({ 600, 0, 300, 220 });
    // This card is 401 cells wide, so it is never indexed and never blocks either path.
    place({ 0, 0, 400 * 360, 300 }); // too large to index: never in the way
    const QList<QRectF> reserved { { 2000, 0, 300, 220 } };
    const QRectF questions[] = { { 317, 0, 300, 220 }, { 318, 0, 300, 220 }, { 10, 10, 100, 100 },
        { 1700, 500, 300, 220 }, { 1e300, 1e300, 300, 220 }, { 590, 10, 50, 50 } };
    const QSet<QUuid> exclusions[] = { {}, { first }, { second }, { first, second } };
    for (const QSet<QUuid>& excluding : exclusions) {
        const Obstacles grid(deck, reserved, excluding);
        for (const QRectF& rect : questions) {
            SCOPED_TRACE(
                testing::Message() << rect.x() << "," << rect.y() << " leaving out " << excluding.size());
            // isFreeIn is compared with a grid built from the same deck, reserved rectangles and
            // exclusions, at both clearances.
            EXPECT_EQ(Obstacles::isFreeIn(deck, reserved, rect, 300, excluding), grid.isFree(rect, 300));
            EXPECT_EQ(Obstacles::isFreeIn(deck, reserved, rect, 18, excluding), grid.isFree(rect, 18));
        }
    }
    // With no exclusions given, the first card covers the question.
    EXPECT_FALSE(Obstacles::isFreeIn(deck, {}, { 10, 10, 100, 100 }, 18));
    EXPECT_TRUE(Obstacles::isFreeIn(deck, {}, { 10, 10, 100, 100 }, 18, { first }));
}

TEST(Obstacles, RectanglesTooLargeToIndexAreNeverReported)
{
    Obstacles grid;
    grid.add(QUuid::createUuid(), { 0, 0, 400 * 360, 300 });
    grid.add(QUuid::createUuid(), { 1e300, 1e300, 300, 300 });
    grid.add(QUuid::createUuid(), { std::nan(""), 0, 300, 300 });
    EXPECT_TRUE(grid.isFree({ 100, 100, 300, 220 }, 18));
    EXPECT_TRUE(grid.isFree({ 1e300, 1e300, 300, 220 }, 18));
    EXPECT_EQ(grid.crossings({ -400, 0, 300, 300 }, { 1000, 0, 300, 300 }), 0);
    // rects() still lists all three rectangles although none of them was put in a cell.
    EXPECT_EQ(grid.rects().size(), 3);
}

TEST(Obstacles, AnEmptyGridHasNothingInTheWay)
{
    const Obstacles grid;
    EXPECT_TRUE(grid.isFree({ 0, 0, 300, 220 }, 18));
    EXPECT_EQ(grid.crossings({ 0, 0, 100, 100 }, { 400, 0, 100, 100 }), 0);
    EXPECT_TRUE(grid.connectorClear({ 0, 0, 100, 100 }, { 400, 0, 100, 100 }, {}, 20.0));
}

// The cases show that the connector runs between the facing anchors (100,50) and (400,50). Only
// cards it goes into by more than 4 points count, and each card is counted once however many cells
// it covers.
TEST(Obstacles, CrossingsCountCardsOnTheConnectorButNotItsEnds)
{
    // A straight connector along y = 50 from x = 100 to x = 400.
    const QRectF from(0, 0, 100, 100);
    const QRectF to(400, 0, 100, 100);
    struct Case {
        const char* name;
        QList<QRectF> obstacles;
        int crossings;
    };
    const Case cases[] = {
        { "the two ends themselves", { from, to }, 0 },
        { "one card in the way", { from, to, { 200, 0, 100, 100 } }, 1 },
        { "two cards in the way", { { 150, 0, 60, 100 }, { 280, 0, 60, 100 } }, 2 },
        { "one card in many cells", { { 110, -2000, 280, 4000 } }, 1 },
        { "grazed within 4 points", { { 200, 47, 100, 100 } }, 0 },
        { "entered by more than 4 points", { { 200, 45, 100, 100 } }, 1 },
        { "thinner than 8 points", { { 200, 0, 7, 100 } }, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Obstacles grid;
        for (const QRectF& r : c.obstacles)
            grid.add(QUuid::createUuid(), r);
        EXPECT_EQ(grid.crossings(from, to), c.crossings);
        // With no cards ignored and no pin, the connector is clear exactly when there are no
        // crossings.
        EXPECT_EQ(grid.connectorClear(from, to, {}, std::nullopt), c.crossings == 0);
    }
}

// Both cards are 200 tall, so the connector leaves at y = 100, above the low block's band of
// 130..190. A pin of 175 puts the start inside that band.
TEST(Obstacles, ConnectorClearIgnoresTheGivenCardsAndLeavesAtThePinnedHeight)
{
    const QRectF from(0, 0, 100, 200);
    const QRectF to(400, 0, 100, 200);
    const QUuid blocker = QUuid::createUuid();
    Obstacles grid;
    grid.add(blocker, { 200, 0, 100, 200 });
    EXPECT_FALSE(grid.connectorClear(from, to, {}, std::nullopt));
    EXPECT_TRUE(grid.connectorClear(from, to, { blocker }, std::nullopt));
    EXPECT_EQ(grid.crossings(from, to), 1);

    Obstacles low;
    low.add(QUuid::createUuid(), { 200, 130, 100, 60 });
    EXPECT_TRUE(low.connectorClear(from, to, {}, std::nullopt));
    EXPECT_FALSE(low.connectorClear(from, to, {}, 175.0));
}

// Both a negative-width rectangle and a NaN endpoint give false.
TEST(Obstacles, SegmentMeetsARectangleOnlyByStrictCrossingOrContainment)
{
    const QRectF r(0, 0, 100, 100);
    struct Case {
        const char* name;
        QPointF a;
        QPointF b;
        QRectF rect;
        bool meets;
    };
    const Case cases[] = {
        { "through two opposite corners", { -50, -50 }, { 150, 150 }, r, false },
        { "wholly inside", { 10, 10 }, { 20, 20 }, r, true },
        { "starting on the top-left corner", { 0, 0 }, { -10, -10 }, r, true },
        { "ending on the far edge", { 100, 50 }, { 150, 50 }, r, false },
        { "straight across", { -10, 50 }, { 110, 50 }, r, true },
        { "along the top edge", { -10, 0 }, { 110, 0 }, r, false },
        { "passing by", { -10, 150 }, { 110, 150 }, r, false },
        { "across a negative rectangle", { -10, 50 }, { 110, 50 }, { 0, 0, -1, 100 }, false },
        { "not finite", { std::nan(""), 50 }, { 110, 50 }, r, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CardLayout::segmentIntersects(c.a, c.b, c.rect), c.meets);
    }
}

} // namespace
} // namespace qh
