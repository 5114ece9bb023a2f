/*
 * Checks how ConnectorGeometry links two card rectangles: which side of each card faces the other,
 * where the anchor sits on that side, and the cubic curve drawn between the two anchors. The tests
 * follow the order the code works in: sides are chosen first, then anchors on those sides, then
 * the handles of the curve. They also cover CubicCurve sampling, evaluation and bounds. Table
 * tests run each row under SCOPED_TRACE so a failure names its row, and PrintTo below lets gtest
 * print whole curves.
 */
#include "Layout/ConnectorGeometry.h"

#include <gtest/gtest.h>

#include <QLineF>

namespace qh {
namespace {

using ConnectorGeometry::Side;

TEST(ConnectorGeometry, ChoosesTheFacingSides)
{
    // One row per layout: the second card's rectangle and the side expected on each of the two
    // cards.
    struct Case {
        const char* name;
        QRectF from;
        QRectF to;
        Side fromSide;
        Side toSide;
    };
    const QRectF card(0, 0, 300, 220);
    // Gaps are taken between facing edges; for "directly below" the horizontal gap is 0 - 300 =
    // -300 and the vertical gap is 300 - 220 = 80, and -300 < 0.8 * 80, so the top and bottom
    // sides are chosen.
    const Case cases[] = {
        { "side by side", card, { 400, 0, 300, 220 }, Side::Right, Side::Left },
        { "to the left", card, { -400, 0, 300, 220 }, Side::Left, Side::Right },
        // h = 100 and v = 120: 100 >= 0.8 * 120, so still sideways.
        { "gaps 100 and 120", card, { 400, 340, 300, 220 }, Side::Right, Side::Left },
        { "gaps 100 and 130", card, { 400, 350, 300, 220 }, Side::Bottom, Side::Top },
        { "directly below", card, { 0, 300, 300, 220 }, Side::Bottom, Side::Top },
        { "directly above", card, { 0, -300, 300, 220 }, Side::Top, Side::Bottom },
        // Overlap 10 across and 50 down: h = -10 >= 0.8 * -50.
        { "overlapping", card, { 290, 170, 300, 220 }, Side::Right, Side::Left },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // sides returns the pair (side on from, side on to), unpacked here.
        const auto [fromSide, toSide] = ConnectorGeometry::sides(c.from, c.to);
        EXPECT_EQ(fromSide, c.fromSide);
        EXPECT_EQ(toSide, c.toSide);
    }
}

TEST(ConnectorGeometry, AnchorsKeepClearOfTheCornersAndIgnoreAPinOnTopAndBottom)
{
    // The card spans x 10..310 and y 100..300, so a side anchor with no pin sits at mid-height
    // 200. A pin of 20 is raised to 100 + 14 = 114 and a pin of 1000 is lowered to 300 - 14 = 286.
    // Top and bottom anchors stay at the centre x of 160 whatever pin is given.
    const QRectF card(10, 100, 300, 200);
    EXPECT_EQ(ConnectorGeometry::anchor(card, Side::Left, std::nullopt), QPointF(10, 200));
    EXPECT_EQ(ConnectorGeometry::anchor(card, Side::Right, 150.0), QPointF(310, 150));
    EXPECT_EQ(ConnectorGeometry::anchor(card, Side::Right, 20.0), QPointF(310, 114));
    EXPECT_EQ(ConnectorGeometry::anchor(card, Side::Left, 1000.0), QPointF(10, 286));
    EXPECT_EQ(ConnectorGeometry::anchor(card, Side::Top, 150.0), QPointF(160, 100));
    EXPECT_EQ(ConnectorGeometry::anchor(card, Side::Bottom, 150.0), QPointF(160, 300));
    // Less than 28 points tall: 14 above the bottom wins.
    EXPECT_EQ(ConnectorGeometry::anchor(QRectF(0, 0, 50, 20), Side::Left, std::nullopt), QPointF(0, 6));
}

TEST(ConnectorGeometry, HandlesAreAtLeast24PointsButStopAtTheMidpointBetweenSeparatedCards)
{
    // 30 points apart: H = max(0.5 * 30, 24) = 24, capped at 30 / 2 = 15.
    const CubicCurve near = ConnectorGeometry::curve({ 0, 0, 300, 220 }, { 330, 0, 300, 220 }, {}, {}, 0.5);
    // The anchors are (300,110) and (330,110) with handles of 15 pointing toward each other, so
    // both control points land on (315,110) and the curve is a flat line.
    EXPECT_EQ(near, (CubicCurve { { 300, 110 }, { 315, 110 }, { 315, 110 }, { 330, 110 } }));
    EXPECT_EQ(near.bounds().height(), 0);

    // Far apart the handle is tension times the distance.
    const CubicCurve far = ConnectorGeometry::curve({ 0, 0, 300, 220 }, { 0, 520, 300, 220 }, {}, {}, 0.3);
    // The cards are stacked vertically, with anchors 300 apart, so H = 0.3 * 300 = 90. The mid-gap
    // cap of 150 does not bind, which gives c1 at 220 + 90 and c2 at 520 - 90.
    EXPECT_EQ(far, (CubicCurve { { 150, 220 }, { 150, 310 }, { 150, 430 }, { 150, 520 } }));

    // Overlapping cards are not capped: the anchors are 50 apart, H = max(25, 24).
    const CubicCurve overlapping
        = ConnectorGeometry::curve({ 0, 0, 300, 220 }, { 290, 170, 300, 220 }, {}, {}, 0.5);
    // The distance is measured from the curve's own endpoints, so the check tests the handle rule
    // without fixing where the anchors land.
    const double dist = QLineF(overlapping.p0, overlapping.p3).length();
    EXPECT_DOUBLE_EQ(overlapping.c1.x() - overlapping.p0.x(), std::max(0.5 * dist, 24.0));
    EXPECT_DOUBLE_EQ(overlapping.p3.x() - overlapping.c2.x(), std::max(0.5 * dist, 24.0));
}

TEST(ConnectorGeometry, PinnedYMovesOnlyTheSideAnchors)
{
    // The cards sit side by side, so both pins apply; 40 and 200 both lie inside the 14-point
    // margins (14..206) of a 220-tall card.
    const CubicCurve pinned
        = ConnectorGeometry::curve({ 0, 0, 300, 220 }, { 500, 0, 300, 220 }, 40.0, 200.0, 0.5);
    EXPECT_EQ(pinned.p0, QPointF(300, 40));
    EXPECT_EQ(pinned.p3, QPointF(500, 200));
    // Here the cards are stacked, so the bottom and top anchors ignore both pins and stay at x =
    // 150.
    const CubicCurve below
        = ConnectorGeometry::curve({ 0, 0, 300, 220 }, { 0, 400, 300, 220 }, 40.0, 200.0, 0.5);
    EXPECT_EQ(below.p0, QPointF(150, 220));
    EXPECT_EQ(below.p3, QPointF(150, 400));
}

TEST(CubicCurve, SamplesRunFromStartToEndEvenlyInT)
{
    // point(0.5) is (p0 + 3·c1 + 3·c2 + p3) / 8 = (50, 75). The bounds reach y = 75, where the
    // curve peaks, not the control points' 100.
    const CubicCurve curve { { 0, 0 }, { 0, 100 }, { 100, 100 }, { 100, 0 } };
    // sample(n) yields n + 1 points, the first being p0 and the last p3.
    EXPECT_EQ(curve.sample(1), (QList<QPointF> { curve.p0, curve.p3 }));
    const QList<QPointF> points = curve.sample(18);
    ASSERT_EQ(points.size(), 19);
    EXPECT_EQ(points.first(), curve.p0);
    EXPECT_EQ(points.last(), curve.p3);
    EXPECT_EQ(curve.point(0.5), QPointF(50, 75));
    EXPECT_EQ(curve.bounds(), QRectF(0, 0, 100, 75));
}

} // namespace

// It is declared in namespace qh so gtest finds it by argument-dependent lookup when printing
// failed comparisons.
void PrintTo(const CubicCurve& c, std::ostream* out)
{
    *out << '[';
    for (const QPointF& p : { c.p0, c.c1, c.c2, c.p3 })
        *out << ' ' << '(' << p.x() << ", " << p.y() << ')';
    *out << " ]";
}

} // namespace qh
