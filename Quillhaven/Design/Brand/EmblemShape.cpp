/*
 * Maps an emblem key to a line drawing by walking a fixed table of key and builder pairs in order
 * and calling the first builder whose key matches. A key with no match falls back to a plain ring.
 * Each builder places its strokes as fractions of the rectangle, through MarkPath helpers, so a
 * drawing scales with the rectangle and stretches if it is not square. The same table, in the same
 * order, also yields the list of keys.
 */
#include "Design/Brand/EmblemShape.h"

#include "Design/Paint/MarkPath.h"
#include "Design/Paint/SmoothRect.h"

#include <QStringList>
#include <QtMath>

namespace qh {

namespace {

using MarkPath::at;
using MarkPath::polygon;
using MarkPath::polyline;

// Shrinks each side by a fraction of the width or height: 0.1 on a 20 × 20 square at the origin
// leaves 16 × 16 at (2, 2).
QRectF insetFraction(const QRectF& r, double fraction)
{
    return r.adjusted(
        fraction * r.width(), fraction * r.height(), -fraction * r.width(), -fraction * r.height());
}

QPainterPath compass(const QRectF& r)
{
    QPainterPath path;
    path.addEllipse(insetFraction(r, 0.06));
    polygon(path, r, { { 0.5, 0.2 }, { 0.62, 0.5 }, { 0.5, 0.8 }, { 0.38, 0.5 } });
    return path;
}

QPainterPath lens(const QRectF& r)
{
    QPainterPath path;
    path.addEllipse(QRectF(at(r, 0.06, 0.06), QSizeF(0.6 * r.width(), 0.6 * r.height())));
    polyline(path, r, { { 0.6, 0.6 }, { 0.95, 0.95 } });
    return path;
}

QPainterPath square(const QRectF& r)
{
    // The cross's arms end at 0.12 and 0.88, exactly on the inset outline, so they meet it.
    QPainterPath path = SmoothRect::path(insetFraction(r, 0.12), 0.06 * r.width());
    polyline(path, r, { { 0.12, 0.5 }, { 0.88, 0.5 } });
    polyline(path, r, { { 0.5, 0.12 }, { 0.5, 0.88 } });
    return path;
}

QPainterPath circle(const QRectF& r)
{
    QPainterPath path;
    path.addEllipse(insetFraction(r, 0.08));
    path.addEllipse(QRectF(at(r, 0.36, 0.36), QSizeF(0.28 * r.width(), 0.28 * r.height())));
    return path;
}

QPainterPath pilcrow(const QRectF& r)
{
    QPainterPath path;
    polyline(path, r, { { 0.58, 0.92 }, { 0.58, 0.08 } });
    polyline(path, r, { { 0.8, 0.92 }, { 0.8, 0.08 }, { 0.4, 0.08 } });
    MarkPath::arc(path, at(r, 0.4, 0.3), 0.22 * r.width(), 270, 90);
    path.lineTo(at(r, 0.58, 0.52));
    return path;
}

QPainterPath diamond(const QRectF& r)
{
    QPainterPath path;
    polygon(path, r, { { 0.5, 0.04 }, { 0.92, 0.5 }, { 0.5, 0.96 }, { 0.08, 0.5 } });
    // The bar joins the two side vertices, splitting the diamond across its middle.
    polyline(path, r, { { 0.08, 0.5 }, { 0.92, 0.5 } });
    return path;
}

// Two curves meeting at the tip, left open so round caps round the tip.
QPainterPath heart(const QRectF& r)
{
    QPainterPath path;
    path.moveTo(at(r, 0.5, 0.92));
    // The control points lie outside the rectangle to round the lobes, but traced, the curve stays
    // inside: its left edge is near x 0.15 and its top near y 0.17.
    path.cubicTo(at(r, -0.12, 0.5), at(r, 0.22, -0.08), at(r, 0.5, 0.28));
    path.cubicTo(at(r, 0.78, -0.08), at(r, 1.12, 0.5), at(r, 0.5, 0.92));
    return path;
}

QPainterPath triangle(const QRectF& r)
{
    QPainterPath path;
    polygon(path, r, { { 0.5, 0.06 }, { 0.96, 0.9 }, { 0.04, 0.9 } });
    polyline(path, r, { { 0.5, 0.42 }, { 0.5, 0.66 } });
    return path;
}

// Five points 144° apart joined in one self-crossing stroke.
QPainterPath star(const QRectF& r)
{
    QPainterPath path;
    // Lowering the centre by 0.04 puts the top point at y 0.08 and the lower two near 0.91,
    // roughly even margins.
    const QPointF centre = r.center() + QPointF(0, 0.04 * r.height());
    for (int i = 0; i < 5; ++i) {
        // Stepping 144° visits −90, 54, 198, 342 and 126 degrees, every second vertex of a
        // pentagon, which traces the star in one stroke.
        const double radians = qDegreesToRadians(-90.0 + 144.0 * i);
        const QPointF p
            = centre + QPointF(std::cos(radians) * 0.46 * r.width(), std::sin(radians) * 0.46 * r.height());
        if (i == 0)
            path.moveTo(p);
        else
            path.lineTo(p);
    }
    path.closeSubpath();
    return path;
}

QPainterPath flask(const QRectF& r)
{
    QPainterPath path;
    // The short lip at the top sits across the neck, which runs from 0.42 down and widens to the
    // base at 0.9.
    polyline(path, r, { { 0.38, 0.06 }, { 0.62, 0.06 } });
    polyline(path, r,
        { { 0.42, 0.06 }, { 0.42, 0.38 }, { 0.12, 0.9 }, { 0.88, 0.9 }, { 0.58, 0.38 }, { 0.58, 0.06 } });
    polyline(path, r, { { 0.24, 0.68 }, { 0.76, 0.68 } });
    return path;
}

QPainterPath ring(const QRectF& r)
{
    QPainterPath path;
    path.addEllipse(insetFraction(r, 0.1));
    return path;
}

using EmblemBuilder = QPainterPath (*)(const QRectF&);
struct Emblem {
    const char* key;
    EmblemBuilder build;
};
// The keys are all distinct, so the first match is the only match; the order matters only for
// keys().
constexpr Emblem emblems[] = {
    { "spark", [](const QRectF& r) { return MarkPath::spark(r, 0.02); } },
    { "compass", compass },
    { "lens", lens },
    { "square", square },
    { "circle", circle },
    { "pilcrow", pilcrow },
    { "nib", [](const QRectF& r) { return MarkPath::nib(r, 0.04, 0.45); } },
    { "diamond", diamond },
    { "heart", heart },
    { "triangle", triangle },
    { "star", star },
    { "flask", flask },
};

} // namespace

QPainterPath EmblemShape::path(const QRectF& rect) const
{
    for (const Emblem& emblem : emblems) {
        // The comparison is exact and case-sensitive, so "Star" draws the ring.
        if (key == QLatin1String(emblem.key))
            return emblem.build(rect);
    }
    return ring(rect);
}

const QStringList& EmblemShape::keys()
{
    // Built once on the first call, from the table; the ring fallback has no key and is not
    // listed.
    static const QStringList list = [] {
        QStringList result;
        for (const Emblem& emblem : emblems)
            result << QString::fromLatin1(emblem.key);
        return result;
    }();
    return list;
}

} // namespace qh
