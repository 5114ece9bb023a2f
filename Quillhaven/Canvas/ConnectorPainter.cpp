/*
 * Turns an edge's curve into strokes on the table in one of several connection styles. path()
 * builds the line's shape, lineOpacity(), lineWidth() and dashPattern() set its pen, and paint()
 * puts these together. paint() trims the stroke to a draw-on progress, which drawOnProgress()
 * derives from elapsed seconds, and it adds a start dot for some kinds. The pencil style is drawn
 * in two passes of jittered polylines, each seeded from the edge and the pass so the wobble is the
 * same in every frame.
 */
#include "Canvas/ConnectorPainter.h"

#include "Layout/CubicCurve.h"

#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qh {

namespace {

CubicCurve curveOf(const EdgeData& edge)
{
    return CubicCurve { edge.p0, edge.c1, edge.c2, edge.p3 };
}

// The pencil's generator: a 64-bit linear congruential sequence whose first step
// takes a different increment.
class PencilRandom {
public:
    explicit PencilRandom(quint64 seed)
        : m_state(seed)
    {
    }
    quint64 next()
    {
        m_state
            = m_state * 6364136223846793005ULL + (m_first ? 0x2CEAEE21BF46BC00ULL : 1442695040888963407ULL);
        m_first = false;
        // Only the top 31 bits of the state are returned.
        return m_state >> 33;
    }
    // Maps to one of 2000 steps in [-1, 0.999]. For example, a remainder of 1500 gives 0.5.
    double unit() { return double(next() % 2000) / 1000.0 - 1.0; }

private:
    quint64 m_state;
    bool m_first = true;
};

} // namespace

QList<QPointF> ConnectorPainter::pencilPoints(const EdgeData& edge, int pass)
{
    const CubicCurve curve = curveOf(edge);
    // The pass is mixed into the seed, so the pencil's second pass wobbles differently from the
    // first while each pass repeats exactly.
    PencilRandom random(quint64(qint64(pass) * 131 + edge.seed));
    QList<QPointF> points;
    points.reserve(29);
    const QPointF start = curve.point(0);
    const double sx = random.unit() * 0;
    const double sy = random.unit() * 0;
    points.append(QPointF(start.x() + sx, start.y() + sy));
    for (int i = 1; i <= 28; ++i) {
        const double t = i / 28.0;
        const QPointF q = curve.point(t);
        // The jitter grows as sin(πt) × 1.3, so it is zero at both ends and reaches 1.3 at the
        // middle, and the line still meets its endpoints.
        const double a = std::sin(std::numbers::pi * t) * 1.3;
        const double jx = random.unit() * a;
        const double jy = random.unit() * a;
        points.append(QPointF(q.x() + jx, q.y() + jy));
    }
    return points;
}

QPainterPath ConnectorPainter::path(const EdgeData& edge, ConnectionStyle style, int pass)
{
    QPainterPath path(edge.p0);
    switch (style) {
    case ConnectionStyle::Straight:
        path.lineTo(edge.p3);
        break;
    case ConnectionStyle::Thread: {
        // The sag is 8% of the chord, capped at 26. A 200-point span sags 16, and a 400-point span
        // sags 26 rather than 32.
        const double sag
            = std::min(0.08 * std::hypot(edge.p3.x() - edge.p0.x(), edge.p3.y() - edge.p0.y()), 26.0);
        // The controls are pushed 1.35 times as far out from the ends and moved down by the sag
        // (positive y), so the thread hangs lower than the edge's own curve.
        const QPointF a = edge.p0 + 1.35 * (edge.c1 - edge.p0) + QPointF(0, sag);
        const QPointF b = edge.p3 + 1.35 * (edge.c2 - edge.p3) + QPointF(0, sag);
        path.cubicTo(a, b, edge.p3);
        break;
    }
    case ConnectionStyle::Pencil: {
        const QList<QPointF> points = pencilPoints(edge, pass);
        path = QPainterPath(points.first());
        for (qsizetype i = 1; i < points.size(); ++i)
            path.lineTo(points[i]);
        break;
    }
    case ConnectionStyle::Ink:
    case ConnectionStyle::Minimal:
    case ConnectionStyle::None:
        path.cubicTo(edge.c1, edge.c2, edge.p3);
        break;
    }
    return path;
}

double ConnectorPainter::lineOpacity(ConnectionStyle style, EdgeData::Kind kind, bool dark)
{
    double opacity = 0.7;
    switch (style) {
    case ConnectionStyle::Pencil:
        opacity = 0.62;
        break;
    case ConnectionStyle::Thread:
        opacity = 0.55;
        break;
    case ConnectionStyle::Minimal:
        opacity = 0.28;
        break;
    case ConnectionStyle::Straight:
    case ConnectionStyle::Ink:
    case ConnectionStyle::None:
        break;
    }
    // For example, a Pencil Synthesis edge on a dark theme gets 0.62 × 0.7 = 0.434, then × 1.1 ≈
    // 0.477; the min keeps the result at most 1.
    if (kind == EdgeData::Kind::Synthesis || kind == EdgeData::Kind::Pending)
        opacity *= 0.7;
    if (dark)
        opacity = std::min(opacity * 1.1, 1.0);
    return opacity;
}

double ConnectorPainter::lineWidth(ConnectionStyle style, EdgeData::Kind kind)
{
    double width = 1.35;
    switch (style) {
    case ConnectionStyle::Pencil:
        width = 1.0;
        break;
    case ConnectionStyle::Straight:
        width = 1.15;
        break;
    case ConnectionStyle::Thread:
        width = 1.7;
        break;
    case ConnectionStyle::Minimal:
        width = 0.75;
        break;
    case ConnectionStyle::Ink:
    case ConnectionStyle::None:
        break;
    }
    return kind == EdgeData::Kind::Bridge ? width + 0.6 : width;
}

QList<double> ConnectorPainter::dashPoints(EdgeData::Kind kind)
{
    switch (kind) {
    case EdgeData::Kind::User:
        return { 5, 4 };
    case EdgeData::Kind::Bridge:
        return { 0.1, 4.5 };
    case EdgeData::Kind::Synthesis:
        return { 0.1, 3.5 };
    case EdgeData::Kind::Path:
    case EdgeData::Kind::Pending:
        break;
    }
    return {};
}

QList<qreal> ConnectorPainter::dashPattern(ConnectionStyle style, EdgeData::Kind kind)
{
    const double width = lineWidth(style, kind);
    QList<qreal> pattern;
    // Qt's dash lengths are in units of the pen width, so the lengths in points are divided by it.
    // A User edge in Ink (width 1.35) gets about 3.70 on and 2.96 off. The 0.1 dashes of Bridge
    // and Synthesis become dots through the round cap.
    for (double length : dashPoints(kind))
        pattern.append(length / width);
    return pattern;
}

bool ConnectorPainter::hasStartDot(EdgeData::Kind kind)
{
    return kind == EdgeData::Kind::Path || kind == EdgeData::Kind::Pending;
}

double ConnectorPainter::drawOnSeconds(EdgeData::Kind kind)
{
    return kind == EdgeData::Kind::Bridge ? 0.55 : 0.32;
}

double ConnectorPainter::drawOnProgress(EdgeData::Kind kind, double seconds)
{
    const double t = std::clamp(seconds / drawOnSeconds(kind), 0.0, 1.0);
    // A cubic ease-out: halfway through the time (0.16 s for most kinds) the line is already 87.5%
    // drawn.
    return 1 - (1 - t) * (1 - t) * (1 - t); // ease out
}

void ConnectorPainter::paint(QPainter& painter, const EdgeData& edge, ConnectionStyle style, bool dark,
    double progress, std::optional<double> dim)
{
    if (progress <= 0)
        return;
    // An explicit dim overrides the edge's own dimmed flag; the factor runs the opacity from full
    // at 0 to dimmedOpacity at 1.
    const double pushedBack = dim.value_or(edge.dimmed ? 1.0 : 0.0);
    const double opacity = lineOpacity(style, edge.kind, dark) * (1 + (dimmedOpacity - 1) * pushedBack);
    const double width = lineWidth(style, edge.kind);
    QPen pen(edge.color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    pen.setMiterLimit(10);
    const QList<qreal> dashes = dashPattern(style, edge.kind);
    if (!dashes.isEmpty())
        pen.setDashPattern(dashes);

    painter.save();
    const double outer = painter.opacity();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    const int passes = style == ConnectionStyle::Pencil ? 2 : 1;
    for (int pass = 0; pass < passes; ++pass) {
        QPainterPath stroke = path(edge, style, pass);
        if (progress < 1) {
            // The drawn part: the path walked by length up to the progress.
            QPainterPath part(stroke.pointAtPercent(0));
            constexpr int steps = 40;
            for (int i = 1; i <= steps; ++i)
                part.lineTo(stroke.pointAtPercent(progress * i / steps));
            stroke = part;
        }
        // The outer opacity is read once before the loop, so each pass multiplies from the
        // painter's opacity at entry; the pencil's second pass is lighter, at 0.55.
        painter.setOpacity(outer * opacity * (pass == 1 ? 0.55 : 1.0));
        painter.setPen(pen);
        painter.drawPath(stroke);
    }
    // The start dot is drawn at full line opacity whatever the progress, once any of the line
    // shows.
    if (hasStartDot(edge.kind)) {
        painter.setOpacity(outer * opacity);
        painter.setPen(Qt::NoPen);
        painter.setBrush(edge.color);
        const double r = startDotSize / 2;
        painter.drawEllipse(QRectF(edge.p0.x() - r, edge.p0.y() - r, startDotSize, startDotSize));
    }
    painter.restore();
}

} // namespace qh
