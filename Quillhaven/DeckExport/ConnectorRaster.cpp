#include "DeckExport/ConnectorRaster.h"

#include "Canvas/ConnectorPainter.h"
#include "DeckExport/ConnectorRuns.h"

#include <QImage>
#include <QPainterPath>
#include <QPolygonF>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace qh {

namespace {

// The share of a pixel that a pen `halfWidth` either side of a line covers, its centre
// `distance` from the line: the overlap of the pen's width with the pixel's, so a pen
// thinner than a pixel leaves as much ink a row as its width.
inline float coverageAt(float distance, float halfWidth)
{
    const float upper = std::min(distance + halfWidth, 0.5f);
    const float lower = std::max(distance - halfWidth, -0.5f);
    return std::max(upper - lower, 0.0f);
}

// A pixel column's stretch of a row where some segment's coverage may not be zero.
struct Span {
    int from;
    int to; // included
};

// Each pixel of the spans blended once with the most any segment covers of it, however
// many segments (a join, a cap, a dash) reach it, and its coverage cleared. Pixels whose
// bit is set in `hidden` (a bit a pixel of the row) are left as they are.
void blendSpans(std::uint32_t* line, float* coverage, const Span* spans, int count, float alpha,
    std::uint32_t rgb, const std::uint64_t* hidden)
{
    for (int i = 0; i < count; ++i) {
        for (int x = spans[i].from; x <= spans[i].to; ++x) {
            const float share = coverage[x];
            if (share <= 0)
                continue;
            coverage[x] = 0;
            if (hidden[x >> 6] >> (x & 63) & 1)
                continue;
            const auto amount = std::min(std::uint32_t(share * alpha + 0.5f), 256u);
            if (amount > 0)
                line[x] = ConnectorRaster::blend(line[x], rgb, amount);
        }
    }
}

} // namespace

ConnectorRaster::ConnectorRaster(
    const EdgeData& edge, ConnectionStyle style, bool dark, double scale, const QPointF& origin)
{
    if (style == ConnectionStyle::None)
        return;
    const double pushedBack = edge.dimmed ? 1.0 : 0.0;
    const double opacity = ConnectorPainter::lineOpacity(style, edge.kind, dark)
        * (1 + (ConnectorPainter::dimmedOpacity - 1) * pushedBack) * edge.color.alphaF();
    const double halfWidth = ConnectorPainter::lineWidth(style, edge.kind) * scale / 2;
    QList<double> dashes = ConnectorPainter::dashPoints(edge.kind);
    for (double& length : dashes)
        length *= scale;
    m_rgb = edge.color.rgb() & 0xffffffu;
    QTransform toPixels;
    toPixels.scale(scale, scale);
    toPixels.translate(-origin.x(), -origin.y());

    const int passes = style == ConnectionStyle::Pencil ? 2 : 1;
    for (int pass = 0; pass < passes; ++pass) {
        // The pencil's polyline as it is; every other path flattened by Qt at this scale,
        // as the raster engine flattens it before stroking.
        QList<QPointF> points;
        if (style == ConnectionStyle::Pencil) {
            points = ConnectorPainter::pencilPoints(edge, pass);
            for (QPointF& point : points)
                point = toPixels.map(point);
        } else {
            const QList<QPolygonF> polygons
                = ConnectorPainter::path(edge, style, pass).toSubpathPolygons(toPixels);
            for (const QPolygonF& polygon : polygons)
                points.append(polygon);
        }
        addStroke(points, halfWidth, dashes, opacity * (pass == 1 ? 0.55 : 1.0));
    }
    if (ConnectorPainter::hasStartDot(edge.kind)) {
        const QPointF centre = toPixels.map(edge.p0);
        addStroke({ centre }, ConnectorPainter::startDotSize * scale / 2, {}, opacity);
    }

    for (Stroke& stroke : m_strokes) {
        std::sort(stroke.segments.begin(), stroke.segments.end(),
            [](const Segment& a, const Segment& b) { return a.top < b.top; });
        if (!stroke.segments.empty())
            stroke.top = stroke.segments.front().top;
        for (const Segment& segment : stroke.segments) {
            stroke.bottom = std::max(stroke.bottom, segment.bottom);
            const double reach = stroke.halfWidth + 1;
            const QPointF a(segment.ax, segment.ay);
            const QPointF b(segment.ax + segment.dx, segment.ay + segment.dy);
            const QRectF around = QRectF(a, b).normalized().adjusted(-reach, -reach, reach, reach);
            m_reach |= QRect(QPoint(int(std::floor(around.left())), segment.top),
                QPoint(int(std::ceil(around.right())), segment.bottom));
        }
    }
}

void ConnectorRaster::addSegment(Stroke& stroke, const QPointF& a, const QPointF& b)
{
    Segment segment;
    segment.ax = float(a.x());
    segment.ay = float(a.y());
    segment.dx = float(b.x() - a.x());
    segment.dy = float(b.y() - a.y());
    const float squared = segment.dx * segment.dx + segment.dy * segment.dy;
    segment.reciprocal = squared > 1e-12f ? 1 / squared : 0;
    // Rows whose centre lies within the pen and a pixel of the segment.
    const double reach = stroke.halfWidth + 1;
    segment.top = int(std::floor(std::min(a.y(), b.y()) - reach));
    segment.bottom = int(std::ceil(std::max(a.y(), b.y()) + reach));
    stroke.segments.push_back(segment);
}

void ConnectorRaster::addStroke(
    const QList<QPointF>& points, double halfWidth, const QList<double>& dashes, double alpha)
{
    if (points.isEmpty() || alpha <= 0)
        return;
    Stroke stroke;
    stroke.halfWidth = float(halfWidth);
    stroke.alpha = float(std::min(alpha, 1.0) * 256);
    stroke.hairline = halfWidth <= 0.5 && points.size() > 1 && dashes.isEmpty();
    if (points.size() == 1) {
        addSegment(stroke, points.first(), points.first());
    } else if (dashes.isEmpty()) {
        for (qsizetype i = 1; i < points.size(); ++i)
            addSegment(stroke, points[i - 1], points[i]);
    } else {
        // Walked by length: the drawn stretches of the pattern become segments (with
        // round caps, as the pen's), the left-out ones nothing.
        qsizetype dash = 0;
        double left = dashes.first();
        bool drawn = true;
        for (qsizetype i = 1; i < points.size(); ++i) {
            const QPointF from = points[i - 1];
            const QPointF step = points[i] - from;
            const double length = std::hypot(step.x(), step.y());
            double at = 0; // along this stretch
            while (length - at > left) {
                const QPointF start = from + step * (at / length);
                const QPointF end = from + step * ((at + left) / length);
                if (drawn)
                    addSegment(stroke, start, end);
                at += left;
                dash = (dash + 1) % dashes.size();
                left = dashes[dash];
                drawn = !drawn;
            }
            if (drawn && length > at)
                addSegment(stroke, from + step * (at / length), points[i]);
            left -= length - at;
        }
    }
    m_strokes.push_back(std::move(stroke));
}

void ConnectorRaster::paint(QImage& image) const
{
    Q_ASSERT(image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32_Premultiplied);
    std::vector<float> coverage(size_t(image.width()) + 1, 0.0f);
    ConnectorRuns runs;
    runs.reset(0, image.height(), image.width(), image.height());
    runs.add(*this);
    for (int group = 0; group < runs.groups(); ++group)
        runs.paint(group, image.bits(), image.bytesPerLine(), coverage.data());
}

void ConnectorRaster::paintStroke(const Stroke& stroke, Walk& walk, uchar* rows, qsizetype stride, int width,
    int top, int from, int to, float* coverage, const std::uint64_t* hidden, size_t words) const
{
    const std::vector<Segment>& segments = stroke.segments;
    const float halfWidth = stroke.halfWidth;
    const float reach = halfWidth + 0.5f; // beyond it a pixel's centre takes nothing
    // The segments that may reach the row lie from walk.first up to walk.next.
    // The spans of a row: rarely more than one or two.
    constexpr int spanRoom = 8;
    Span spans[spanRoom];
    for (int y = from; y < to; ++y) {
        while (walk.next < segments.size() && segments[walk.next].top <= y)
            ++walk.next;
        while (walk.first < walk.next && segments[walk.first].bottom < y)
            ++walk.first;
        if (walk.first == walk.next) {
            if (walk.next == segments.size())
                break;
            y = std::min(segments[walk.next].top, to) - 1;
            continue;
        }
        const float centreY = float(y) + 0.5f;
        int spanCount = 0;
        auto* line = reinterpret_cast<std::uint32_t*>(rows + (y - top) * stride);
        const std::uint64_t* hiddenRow = hidden + size_t(y - top) * words;
        for (std::uint32_t index = walk.first; index < walk.next; ++index) {
            const Segment& segment = segments[index];
            if (segment.bottom < y)
                continue;
            // The segment's stretch within the pen's reach of the row, and the pixels
            // that reach around it.
            float left = segment.ax;
            float right = segment.ax + segment.dx;
            if (segment.dy != 0) {
                const float t0 = std::clamp((centreY - reach - segment.ay) / segment.dy, 0.0f, 1.0f);
                const float t1 = std::clamp((centreY + reach - segment.ay) / segment.dy, 0.0f, 1.0f);
                left = segment.ax + t0 * segment.dx;
                right = segment.ax + t1 * segment.dx;
            }
            if (left > right)
                std::swap(left, right);
            const int first = std::max(0, int(std::floor(left - reach)));
            const int last = std::min(width - 1, int(std::ceil(right + reach)));
            if (first > last)
                continue;
            const float vy = centreY - segment.ay;
            for (int x = first; x <= last; ++x) {
                const float vx = float(x) + 0.5f - segment.ax;
                const float t
                    = std::clamp((vx * segment.dx + vy * segment.dy) * segment.reciprocal, 0.0f, 1.0f);
                const float ex = vx - t * segment.dx;
                const float ey = vy - t * segment.dy;
                const float share = coverageAt(std::sqrt(ex * ex + ey * ey), halfWidth);
                coverage[x] = std::max(coverage[x], share);
            }
            // Spans that meet become one, so each pixel is blended once.
            Span* joined = std::find_if(spans, spans + spanCount,
                [&](const Span& span) { return first <= span.to + 1 && last >= span.from - 1; });
            if (joined != spans + spanCount) {
                joined->from = std::min(joined->from, first);
                joined->to = std::max(joined->to, last);
                continue;
            }
            if (spanCount == spanRoom) {
                blendSpans(line, coverage, spans, spanCount, stroke.alpha, m_rgb, hiddenRow);
                spanCount = 0;
            }
            spans[spanCount++] = { first, last };
        }
        blendSpans(line, coverage, spans, spanCount, stroke.alpha, m_rgb, hiddenRow);
    }
}

} // namespace qh
