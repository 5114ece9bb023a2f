/*
 * Pins down ConnectorPainter's pure functions: the seeded pencil polyline and its generator, the
 * thread's sag, the per-style opacity, width and dash tables, start dots, draw-on timing and
 * EdgeData::seedOf. Each test builds an EdgeData with straightEdge and checks the painter's output
 * against fixed numbers, so a changed constant in the painter shows up here as a failing case.
 */
#include "Canvas/ConnectorPainter.h"

#include <gtest/gtest.h>

#include <QLineF>

#include <cmath>

namespace qh {

namespace {
// Both control points sit on the segment at one and two thirds, so the cubic is a straight line
// traced at even speed; from (0, 0) to (280, 0) they are (93.3, 0) and (186.7, 0). The tests can
// then compare pencil points with plain interpolation.
EdgeData straightEdge(QPointF from, QPointF to, int seed = 0)
{
    EdgeData edge;
    edge.p0 = from;
    edge.c1 = from + (to - from) / 3;
    edge.c2 = from + (to - from) * 2 / 3;
    edge.p3 = to;
    edge.seed = seed;
    return edge;
}
using EdgeKind = EdgeData::Kind;
using Style = ConnectionStyle;
} // namespace

TEST(ConnectorPainterTests, PencilPolylineIsSeededAndPinnedAtItsEnds)
{
    const EdgeData edge = straightEdge(QPointF(10, 20), QPointF(410, 220));
    const QList<QPointF> first = ConnectorPainter::pencilPoints(edge, 0);
    // 29 points are 28 even steps in t, which matches the i / 28.0 used below.
    ASSERT_EQ(first.size(), 29);
    EXPECT_EQ(first, ConnectorPainter::pencilPoints(edge, 0));
    // The pass number changes the jitter, while the same edge and pass always give the same
    // points.
    EXPECT_NE(first, ConnectorPainter::pencilPoints(edge, 1));
    EXPECT_EQ(first.first(), edge.p0);
    // The first point must equal p0 exactly; the last only has to land within 1e-9 of p3.
    EXPECT_LT(QLineF(first.last(), edge.p3).length(), 1e-9);
    // The generator itself: pass 0, seed 0 draws, after the two draws of the start,
    // state = s·a + 0x2CEAEE21BF46BC00 then the MMIX step; its jitter at the middle is
    // within 1.3 points.
    double most = 0;
    // Each point is measured against the straight line at the same fraction. The largest x or y
    // offset must be more than 0.1 and at most 1.3, so there is jitter but it stays small.
    for (int i = 0; i < 29; ++i) {
        const QPointF on = edge.p0 + (edge.p3 - edge.p0) * (i / 28.0);
        most = std::max({ most, std::abs(first[i].x() - on.x()), std::abs(first[i].y() - on.y()) });
    }
    EXPECT_LE(most, 1.3);
    EXPECT_GT(most, 0.1);
}

TEST(ConnectorPainterTests, PencilGeneratorFollowsItsConstants)
{
    // unit() of the first draw for seed 7: ((7·a + c0) >> 33) mod 2000 / 1000 − 1, times
    // zero at the start; the second point's x jitter is the third draw.
    const quint64 a = 6364136223846793005ULL;
    // Replays the generator by hand: the seeding step, then two steps of state · a + increment,
    // giving the third draw. (state >> 33) % 2000 is 0 to 1999, so unit lies in [−1, 0.999].
    quint64 state = 7 * a + 0x2CEAEE21BF46BC00ULL;
    state = state * a + 1442695040888963407ULL;
    state = state * a + 1442695040888963407ULL;
    const double unit = double((state >> 33) % 2000) / 1000 - 1;
    const EdgeData edge = straightEdge(QPointF(0, 0), QPointF(280, 0), 7);
    const double t = 1 / 28.0;
    // The jitter is scaled by sin(πt) · 1.3, which is zero at both ends and pins them. At t =
    // 1/28, sin ≈ 0.112, so this x moves at most about 0.146 points from 10.
    const double expected = 280 * t + unit * std::sin(M_PI * t) * 1.3;
    EXPECT_NEAR(ConnectorPainter::pencilPoints(edge, 0)[1].x(), expected, 1e-9);
}

TEST(ConnectorPainterTests, ThreadSagsByDistanceUpToACap)
{
    for (const auto& [distance, sag] : { std::pair { 500.0, 26.0 }, std::pair { 100.0, 8.0 } }) {
        const EdgeData edge = straightEdge(QPointF(0, 0), QPointF(distance, 0));
        const QPainterPath path = ConnectorPainter::path(edge, Style::Thread);
        // Four elements are one moveTo plus the three points of one cubicTo, so element 1 is the
        // first control point.
        ASSERT_EQ(path.elementCount(), 4);
        const QPointF a = path.elementAt(1);
        // The first control point lies 1.35 times as far along as c1 and drops by the sag in y: 26
        // points at distance 500, 8 at 100.
        const QPointF expected = edge.p0 + 1.35 * (edge.c1 - edge.p0) + QPointF(0, sag);
        EXPECT_NEAR(a.x(), expected.x(), 1e-9);
        EXPECT_NEAR(a.y(), sag, 1e-9) << distance;
    }
}

TEST(ConnectorPainterTests, StrokeTables)
{
    // One row per style, kind and light or dark table, with the opacity and pen width expected for
    // it.
    struct Case {
        Style style;
        EdgeKind kind;
        bool dark;
        double opacity;
        double width;
    };
    for (const Case& c : {
             Case { Style::Ink, EdgeKind::Pending, false, 0.49, 1.35 },
             Case { Style::Ink, EdgeKind::Pending, true, 0.539, 1.35 },
             Case { Style::Minimal, EdgeKind::Synthesis, true, 0.2156, 0.75 },
             Case { Style::Pencil, EdgeKind::Path, true, 0.682, 1.0 },
             Case { Style::Ink, EdgeKind::Bridge, false, 0.7, 1.95 },
             Case { Style::Minimal, EdgeKind::Bridge, false, 0.28, 1.35 },
             Case { Style::Thread, EdgeKind::User, false, 0.55, 1.7 },
             Case { Style::Straight, EdgeKind::Path, false, 0.7, 1.15 },
         }) {
        SCOPED_TRACE(connectionStyleWord(c.style).toStdString());
        EXPECT_NEAR(ConnectorPainter::lineOpacity(c.style, c.kind, c.dark), c.opacity, 1e-9);
        EXPECT_NEAR(ConnectorPainter::lineWidth(c.style, c.kind), c.width, 1e-9);
    }
    // Qt counts dashes in pen widths: 5 and 4 points of a 1.35-point ink line.
    const QList<qreal> user = ConnectorPainter::dashPattern(Style::Ink, EdgeKind::User);
    ASSERT_EQ(user.size(), 2);
    EXPECT_NEAR(user[0] * 1.35, 5, 1e-9);
    EXPECT_NEAR(user[1] * 1.35, 4, 1e-9);
    // The ink bridge dash gap is 4.5 points at its 1.95-point width.
    EXPECT_NEAR(ConnectorPainter::dashPattern(Style::Ink, EdgeKind::Bridge)[1] * 1.95, 4.5, 1e-9);
    EXPECT_TRUE(ConnectorPainter::dashPattern(Style::Ink, EdgeKind::Path).isEmpty());
    EXPECT_TRUE(ConnectorPainter::hasStartDot(EdgeKind::Path));
    EXPECT_TRUE(ConnectorPainter::hasStartDot(EdgeKind::Pending));
    EXPECT_FALSE(ConnectorPainter::hasStartDot(EdgeKind::User));
    EXPECT_EQ(ConnectorPainter::drawOnSeconds(EdgeKind::Bridge), 0.55);
    EXPECT_EQ(ConnectorPainter::drawOnSeconds(EdgeKind::Path), 0.32);
    // Progress runs from 0 at time 0 to 1 at exactly drawOnSeconds for the kind, 0.32 for a path.
    EXPECT_EQ(ConnectorPainter::drawOnProgress(EdgeKind::Path, 0), 0);
    EXPECT_EQ(ConnectorPainter::drawOnProgress(EdgeKind::Path, 0.32), 1);
}

TEST(ConnectorPainterTests, SeedsAreStableAndInRange)
{
    // Seeds from fresh random ids must lie in [0, 9973) and repeat for the same id.
    for (int i = 0; i < 50; ++i) {
        const QUuid id = QUuid::createUuid();
        const int seed = EdgeData::seedOf(id);
        EXPECT_GE(seed, 0);
        EXPECT_LT(seed, 9973);
        EXPECT_EQ(seed, EdgeData::seedOf(id));
    }
}

} // namespace qh
