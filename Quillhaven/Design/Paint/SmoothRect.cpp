#include "Design/Paint/SmoothRect.h"

#include <algorithm>
#include <cmath>

namespace qh {

namespace {

// How far the easing reaches past the circular corner, as a fraction of the radius;
// 0.6 is the smoothing of the rounded rectangles of the platform this design came from.
constexpr qreal smoothing = 0.6;

qreal radians(qreal degrees)
{
    return degrees * M_PI / 180.0;
}

// The measures of one corner: an easing curve from the edge, a circular arc of the
// radius in the middle, an easing curve into the next edge. a to d place the easing
// curves' control points along and across the edge (after Figma's corner smoothing).
struct CornerShape {
    qreal radius;
    qreal reach; // distance from the sharp corner where the easing starts
    qreal a, b, c, d;
    qreal arcSection; // the arc's extent along either edge
    qreal arcDegrees;
};

CornerShape cornerShape(qreal radius, qreal budget)
{
    CornerShape shape {};
    shape.radius = radius;
    if (radius <= 0)
        return shape;
    qreal smooth = std::clamp(budget / radius - 1, 0.0, smoothing);
    shape.reach = std::min((1 + smooth) * radius, budget);
    shape.arcDegrees = 90 * (1 - smooth);
    shape.arcSection = std::sin(radians(shape.arcDegrees / 2)) * radius * std::sqrt(2.0);
    qreal alpha = (90 - shape.arcDegrees) / 2;
    qreal p3ToP4 = radius * std::tan(radians(alpha / 2));
    qreal beta = 45 * smooth;
    shape.c = p3ToP4 * std::cos(radians(beta));
    shape.d = shape.c * std::tan(radians(beta));
    shape.b = (shape.reach - shape.arcSection - shape.c - shape.d) / 3;
    shape.a = 2 * shape.b;
    return shape;
}

// Walks one corner, arriving along `along` and leaving along `next`; `corner` is the
// sharp corner point.
void addCorner(QPainterPath& path, const CornerShape& s, QPointF corner, QPointF along, QPointF next)
{
    QPointF start = corner - s.reach * along;
    if (s.radius <= 0) {
        path.lineTo(corner);
        return;
    }
    path.lineTo(start);
    QPointF p1 = start + (s.a + s.b + s.c) * along + s.d * next;
    path.cubicTo(start + s.a * along, start + (s.a + s.b) * along, p1);

    QPointF p2 = p1 + s.arcSection * along + s.arcSection * next;
    QPointF centre = corner - s.radius * along + s.radius * next;
    if (s.arcDegrees > 0) {
        // The circular middle as one cubic: tangents at both ends, handles of the
        // usual 4/3·tan(θ/4) length.
        qreal handle = 4.0 / 3.0 * std::tan(radians(s.arcDegrees) / 4) * s.radius;
        auto tangent = [&](QPointF point) {
            QPointF r = point - centre;
            QPointF t(-r.y(), r.x());
            qreal length = std::hypot(t.x(), t.y());
            t /= length;
            QPointF chord = p2 - p1;
            if (t.x() * chord.x() + t.y() * chord.y() < 0)
                t = -t;
            return t;
        };
        path.cubicTo(p1 + handle * tangent(p1), p2 - handle * tangent(p2), p2);
    }
    QPointF end = corner + s.reach * next;
    path.cubicTo(p2 + s.d * along + s.c * next, p2 + s.d * along + (s.b + s.c) * next, end);
}

} // namespace

qreal SmoothRect::clampedRadius(const QRectF& rect, qreal radius)
{
    qreal half = std::min(std::abs(rect.width()), std::abs(rect.height())) / 2;
    if (!(radius > 0))
        return 0;
    return std::min(radius, half);
}

QPainterPath SmoothRect::path(const QRectF& given, qreal radius)
{
    QRectF rect = given.normalized();
    QPainterPath path;
    if (rect.isEmpty())
        return path;
    qreal r = clampedRadius(rect, radius);
    qreal budget = std::min(rect.width(), rect.height()) / 2;
    CornerShape shape = cornerShape(r, budget);

    const QPointF right(1, 0), down(0, 1), left(-1, 0), up(0, -1);
    path.moveTo(rect.left() + shape.reach, rect.top());
    addCorner(path, shape, rect.topRight(), right, down);
    addCorner(path, shape, rect.bottomRight(), down, left);
    addCorner(path, shape, rect.bottomLeft(), left, up);
    addCorner(path, shape, rect.topLeft(), up, right);
    path.closeSubpath();
    return path;
}

QPainterPath SmoothRect::rimPath(const QRectF& rect, qreal radius, qreal lineWidth)
{
    qreal inset = lineWidth / 2;
    return path(rect.adjusted(inset, inset, -inset, -inset), std::max<qreal>(0, radius - inset));
}

} // namespace qh
