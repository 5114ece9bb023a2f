/*
 * Builds the vector paths for suits drawn as shapes. Each helper lays its points out as fractions
 * of the target rectangle, so a path scales with the square it is given. `outline` sends each
 * shape suit to its helper, and `path` returns the spark only for a filled Idea and otherwise the
 * outline layer. Both layers are empty for letter and seal suits.
 */
#include "Design/Brand/SuitShape.h"

#include "Design/Paint/MarkPath.h"
#include "Design/Paint/SmoothRect.h"

#include <QtMath>

namespace qh {

namespace {

using MarkPath::at;
using MarkPath::polygon;
using MarkPath::polyline;

// Two square brackets facing each other, each drawn as one open three-segment stroke.
QPainterPath brackets(const QRectF& r)
{
    QPainterPath path;
    polyline(path, r, { { 0.32, 0.08 }, { 0.12, 0.08 }, { 0.12, 0.92 }, { 0.32, 0.92 } });
    polyline(path, r, { { 0.68, 0.08 }, { 0.88, 0.08 }, { 0.88, 0.92 }, { 0.68, 0.92 } });
    return path;
}

// Two opposed arrows: a right-pointing one on the upper third and a left-pointing one on the lower
// third, each a shaft plus a separate head.
QPainterPath arrows(const QRectF& r)
{
    QPainterPath path;
    polyline(path, r, { { 0.05, 0.32 }, { 0.62, 0.32 } });
    polyline(path, r, { { 0.45, 0.14 }, { 0.62, 0.32 }, { 0.45, 0.5 } });
    polyline(path, r, { { 0.95, 0.68 }, { 0.38, 0.68 } });
    polyline(path, r, { { 0.55, 0.5 }, { 0.38, 0.68 }, { 0.55, 0.86 } });
    return path;
}

// Four diameters through the centre at 45° steps, giving eight rays. Using half the width and half
// the height as reach puts the ends on the inscribed ellipse.
QPainterPath burst(const QRectF& r)
{
    QPainterPath path;
    const QPointF m = r.center();
    for (const double degrees : { 0.0, 45.0, 90.0, 135.0 }) {
        const double radians = qDegreesToRadians(degrees);
        const QPointF reach(std::cos(radians) * r.width() / 2, std::sin(radians) * r.height() / 2);
        path.moveTo(m + reach);
        path.lineTo(m - reach);
    }
    return path;
}

// Two equal ellipses, the second starting 0.38 of the width in, so they overlap by 0.24 of the
// width and both end at the right edge.
QPainterPath rings(const QRectF& r)
{
    QPainterPath path;
    const QSizeF ring(0.62 * r.width(), 0.56 * r.height());
    path.addEllipse(QRectF(at(r, 0, 0.22), ring));
    path.addEllipse(QRectF(at(r, 0.38, 0.22), ring));
    return path;
}

// Three rays from the bottom centre. With y growing downward, negative angles point up: -90 is
// straight up and the other two lean 28° to either side.
QPainterPath fan(const QRectF& r)
{
    QPainterPath path;
    const QPointF base = at(r, 0.5, 0.95);
    for (const double degrees : { -118.0, -90.0, -62.0 }) {
        const double radians = qDegreesToRadians(degrees);
        path.moveTo(base);
        path.lineTo(base.x() + std::cos(radians) * 0.48 * r.width(),
            base.y() + std::sin(radians) * 0.85 * r.height());
    }
    return path;
}

// A circle inset by 6 % on every side, crossed by one diagonal from lower left to upper right.
QPainterPath barredCircle(const QRectF& r)
{
    QPainterPath path;
    path.addEllipse(r.adjusted(0.06 * r.width(), 0.06 * r.height(), -0.06 * r.width(), -0.06 * r.height()));
    polyline(path, r, { { 0.2, 0.8 }, { 0.8, 0.2 } });
    return path;
}

// A closed page outline with its top-right corner cut, a fold stroke into that corner, and two
// text lines.
QPainterPath page(const QRectF& r)
{
    QPainterPath path;
    polygon(path, r, { { 0.2, 0.04 }, { 0.62, 0.04 }, { 0.82, 0.24 }, { 0.82, 0.96 }, { 0.2, 0.96 } });
    polyline(path, r, { { 0.62, 0.04 }, { 0.62, 0.24 }, { 0.82, 0.24 } });
    polyline(path, r, { { 0.34, 0.5 }, { 0.68, 0.5 } });
    polyline(path, r, { { 0.34, 0.7 }, { 0.68, 0.7 } });
    return path;
}

// Three arcs widening from one centre, each facing +x and each its own stroke. (Joined
// end to start they would cross the mark with diagonals.)
QPainterPath widening(const QRectF& r)
{
    QPainterPath path;
    const QPointF centre = at(r, 0.2, 0.5);
    for (const double radius : { 0.176, 0.352, 0.528 }) {
        path.moveTo(MarkPath::onCircle(centre, radius * r.width(), -55));
        MarkPath::arc(path, centre, radius * r.width(), -55, 55);
    }
    return path;
}

// A rounded head across the top 30 % of the square, with a handle from its bottom edge down the
// middle.
QPainterPath hammer(const QRectF& r)
{
    QPainterPath path = SmoothRect::path(
        QRectF(at(r, 0.1, 0.06), QSizeF(0.8 * r.width(), 0.3 * r.height())), 0.07 * r.width());
    polyline(path, r, { { 0.5, 0.36 }, { 0.5, 0.96 } });
    return path;
}

// Letter suits, the seal suit and Idea (drawn only as a fill) get an empty outline.
QPainterPath outline(Suit suit, const QRectF& r)
{
    switch (suit) {
    case Suit::Constraint:
        return brackets(r);
    case Suit::Counterpoint:
        return arrows(r);
    case Suit::Realization:
        return burst(r);
    case Suit::Bridge:
        return rings(r);
    case Suit::Mine:
        return MarkPath::nib(r, 0.06, 0.5);
    case Suit::Synthesis:
        return fan(r);
    case Suit::SetAside:
        return barredCircle(r);
    case Suit::Source:
        return page(r);
    case Suit::Echo:
        return widening(r);
    case Suit::Build:
        return hammer(r);
    case Suit::Idea:
    case Suit::Question:
    case Suit::Evidence:
    case Suit::Decision:
    case Suit::Rule:
        break;
    }
    return {};
}

} // namespace

QPainterPath SuitShape::path(const QRectF& rect) const
{
    if (filled)
        return suit == Suit::Idea ? MarkPath::spark(rect, 0) : QPainterPath();
    return outline(suit, rect);
}

} // namespace qh
