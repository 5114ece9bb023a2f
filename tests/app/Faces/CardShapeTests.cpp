/*
 * Checks the paths for card outlines, folded corner flaps, corner brackets and arrow glyphs by
 * comparing the rounded start points of their elements. The cases pin the rules. A fold of 0.5
 * keeps the top-right corner round, while 0.6 cuts it. The corner radius is clamped to half the
 * height, and the cut is limited to a third of the width.
 */
#include "Faces/ArrowGlyph.h"
#include "Faces/CardShape.h"

#include <QPainterPath>

#include <gtest/gtest.h>

namespace qh {
namespace {

// The points where the path's elements start, rounded to hundredths for comparison.
QList<QPointF> points(const QPainterPath& path)
{
    // Rounding to hundredths lets floating arc and curve points compare with exact QPointF
    // equality. Curve control points are elements too, so they appear in the list.
    QList<QPointF> list;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        list.append(QPointF(std::round(e.x * 100) / 100, std::round(e.y * 100) / 100));
    }
    return list;
}

// Only element points are matched. A point lying partway along a straight segment does not count.
bool passesThrough(const QPainterPath& path, QPointF point)
{
    return points(path).contains(point);
}

TEST(CardShape, CornersAndCut)
{
    const QRectF card(0, 0, 300, 200);
    struct Case {
        const char* name;
        double radius;
        double fold;
        QRectF rect;
        QList<QPointF> through;
        QList<QPointF> never;
    };
    // In "fold 15", the cut runs from (285, 0) to (300, 15) while the top-left corner stays round.
    // For the width limit, a third of 300 is 100, so fold 200 cuts from (200, 0) to (300, 100).
    const Case cases[] = {
        { "round corners", 14, 0, card, { { 14, 0 }, { 286, 0 }, { 300, 14 }, { 300, 186 }, { 0, 186 } },
            { { 300, 0 } } },
        { "fold 0.5 stays round", 14, 0.5, card, { { 286, 0 }, { 300, 14 } }, { { 299.5, 0 } } },
        { "fold 0.6 cuts", 14, 0.6, card, { { 299.4, 0 }, { 300, 0.6 } }, { { 286, 0 } } },
        { "fold 15", 14, 15, card, { { 14, 0 }, { 285, 0 }, { 300, 15 }, { 300, 186 } }, {} },
        { "radius clamped to half the height", 40, 0, QRectF(0, 0, 60, 30),
            { { 15, 0 }, { 45, 0 }, { 60, 15 } }, {} },
        { "cut limited to a third of the width", 14, 200, card, { { 200, 0 }, { 300, 100 } }, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QPainterPath path = CardShape { c.radius, c.fold }.path(c.rect);
        for (QPointF p : c.through)
            EXPECT_TRUE(passesThrough(path, p)) << p.x() << "," << p.y();
        for (QPointF p : c.never)
            EXPECT_FALSE(passesThrough(path, p)) << p.x() << "," << p.y();
    }
}

TEST(CardShape, FlapBracketsAndArrows)
{
    const QRectF card(0, 0, 300, 200);
    // A fold too small to cut the corner gives an empty flap.
    EXPECT_TRUE(FoldFlap { 0.5 }.path(card).isEmpty());
    // The flap for fold 15 starts at the cut's top end, (285, 0), and drops to (285, 13). It
    // reaches (287, 15) and (300, 15).
    const QList<QPointF> flap = points(FoldFlap { 15 }.path(card));
    ASSERT_GE(flap.size(), 5);
    EXPECT_EQ(flap.at(0), QPointF(285, 0));
    EXPECT_EQ(flap.at(1), QPointF(285, 13));
    EXPECT_TRUE(flap.contains(QPointF(287, 15)));
    EXPECT_TRUE(flap.contains(QPointF(300, 15)));
    EXPECT_TRUE(passesThrough(FoldFlap { 200 }.path(card), QPointF(100, 0)));

    // The brackets put 9-unit arms at three corners, with none at the top right. The list fixes
    // the element order: top-left, then bottom-left, then bottom-right.
    const QPainterPath brackets = Brackets::path(QRectF(0, 0, 280, 180));
    EXPECT_EQ(points(brackets),
        (QList<QPointF> { { 0, 9 }, { 0, 0 }, { 9, 0 }, { 0, 171 }, { 0, 180 }, { 9, 180 }, { 280, 171 },
            { 280, 180 }, { 271, 180 } }));

    const QRectF box(0, 0, 10, 10);
    // Both glyphs are laid out in a 10 × 10 box. The return arrow's six points include (10, 0)
    // three times.
    EXPECT_EQ(points(ArrowGlyph { ArrowGlyph::Kind::Return }.path(box)),
        (QList<QPointF> { { 0, 10 }, { 10, 0 }, { 3.5, 0 }, { 10, 0 }, { 10, 0 }, { 10, 6.5 } }));
    EXPECT_EQ(points(ArrowGlyph { ArrowGlyph::Kind::Chevron }.path(box)),
        (QList<QPointF> { { 0, 0 }, { 10, 5 }, { 0, 10 } }));
}

} // namespace
} // namespace qh
