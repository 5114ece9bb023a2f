/*
 * Builds mark outlines from points given as fractions of a rectangle. polyline and polygon map
 * each fraction through at; spark and nib compose fixed outlines from those helpers and quadratic
 * curves. arc, pen, faded and centredSquare supply angles, strokes, colours and square frames.
 * Every function is stateless and either appends to the path it is given or returns a new one.
 */
#include "Design/Paint/MarkPath.h"

#include <QtMath>

#include <algorithm>

namespace qh::MarkPath {

void polyline(QPainterPath& path, const QRectF& r, std::initializer_list<QPointF> fractions)
{
    // The first point starts a new subpath with moveTo, and later points join it with lines; an
    // empty list leaves the path untouched.
    bool first = true;
    for (const QPointF fraction : fractions) {
        const QPointF p = at(r, fraction.x(), fraction.y());
        if (first)
            path.moveTo(p);
        else
            path.lineTo(p);
        first = false;
    }
}

void polygon(QPainterPath& path, const QRectF& r, std::initializer_list<QPointF> fractions)
{
    polyline(path, r, fractions);
    path.closeSubpath();
}

QPainterPath spark(const QRectF& r, double reach)
{
    QPainterPath path;
    // The curve runs top, right, bottom, left and back to the top, with each control point 0.08 of
    // r from the centre so the sides bow inward; with reach 0.1 on a 100-wide r, the tips lie at
    // 10 and 90.
    path.moveTo(at(r, 0.5, reach));
    path.quadTo(at(r, 0.58, 0.42), at(r, 1 - reach, 0.5));
    path.quadTo(at(r, 0.58, 0.58), at(r, 0.5, 1 - reach));
    path.quadTo(at(r, 0.42, 0.58), at(r, reach, 0.5));
    path.quadTo(at(r, 0.42, 0.42), at(r, 0.5, reach));
    path.closeSubpath();
    return path;
}

QPainterPath nib(const QRectF& r, double top, double slitTop)
{
    QPainterPath path;
    polygon(path, r, { { 0.5, 0.98 }, { 0.16, 0.42 }, { 0.36, top }, { 0.64, top }, { 0.84, 0.42 } });
    // The slit is its own open two-point subpath from the tip upward: it shows when stroked but
    // encloses no area when filled.
    polyline(path, r, { { 0.5, 0.98 }, { 0.5, slitTop } });
    return path;
}

QPointF onCircle(QPointF centre, double radius, double degrees)
{
    const double radians = qDegreesToRadians(degrees);
    return { centre.x() + radius * std::cos(radians), centre.y() + radius * std::sin(radians) };
}

void arc(QPainterPath& path, QPointF centre, double radius, double startDegrees, double endDegrees)
{
    if (path.elementCount() == 0)
        path.moveTo(onCircle(centre, radius, startDegrees));
    const QRectF bounds(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    // Example: start 0 and end 90 reach arcTo as start 0 and sweep −90, a quarter turn from +x to
    // +y, clockwise on screen.
    path.arcTo(bounds, -startDegrees, -(endDegrees - startDegrees));
}

QPen pen(const QColor& color, double width, Qt::PenCapStyle cap, Qt::PenJoinStyle join)
{
    QPen result(color, width, Qt::SolidLine, cap, join);
    // Qt measures the mitre from the join point in pen widths, half the usual ratio.
    result.setMiterLimit(5);
    return result;
}

QColor faded(QColor color, double opacity)
{
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

QRectF centredSquare(const QRectF& r)
{
    return centredSquare(r, std::min(r.width(), r.height()));
}

QRectF centredSquare(const QRectF& r, double size)
{
    return { r.center().x() - size / 2, r.center().y() - size / 2, size, size };
}

} // namespace qh::MarkPath
