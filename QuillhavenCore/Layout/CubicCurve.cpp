#include "Layout/CubicCurve.h"

#include <algorithm>

namespace qh {

namespace {

// Exact at both ends and wherever a == b, so a straight connector samples as a
// straight line and the first and last samples are the end points themselves.
double lerp(double a, double b, double t)
{
    return t < 0.5 ? a + (b - a) * t : b - (b - a) * (1 - t);
}

QPointF lerp(QPointF a, QPointF b, double t)
{
    return { lerp(a.x(), b.x(), t), lerp(a.y(), b.y(), t) };
}

} // namespace

// The cubic Bézier polynomial, evaluated by repeated interpolation.
QPointF CubicCurve::point(double t) const
{
    const QPointF a = lerp(p0, c1, t);
    const QPointF b = lerp(c1, c2, t);
    const QPointF c = lerp(c2, p3, t);
    const QPointF ab = lerp(a, b, t);
    const QPointF bc = lerp(b, c, t);
    return lerp(ab, bc, t);
}

QList<QPointF> CubicCurve::sample(int count) const
{
    count = std::max(count, 1);
    QList<QPointF> points;
    points.reserve(count + 1);
    for (int i = 0; i <= count; ++i)
        points.append(point(double(i) / count));
    return points;
}

QRectF CubicCurve::bounds() const
{
    const QList<QPointF> points = sample(24);
    double minX = points.first().x();
    double maxX = minX;
    double minY = points.first().y();
    double maxY = minY;
    for (const QPointF& p : points) {
        minX = std::min(minX, p.x());
        maxX = std::max(maxX, p.x());
        minY = std::min(minY, p.y());
        maxY = std::max(maxY, p.y());
    }
    return { minX, minY, maxX - minX, maxY - minY };
}

} // namespace qh
