#include "DeckExport/ConnectorRaster.h"

#include "Canvas/ConnectorPainter.h"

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

// Source-over of an opaque colour at `alpha` (0 to 256) on an opaque pixel.
inline std::uint32_t blend(std::uint32_t pixel, std::uint32_t rgb, std::uint32_t alpha)
{
    const std::uint32_t rest = 256 - alpha;
    const std::uint32_t rb = (((rgb & 0xff00ff) * alpha + (pixel & 0xff00ff) * rest) >> 8) & 0xff00ff;
    const std::uint32_t g = (((rgb & 0xff00) * alpha + (pixel & 0xff00) * rest) >> 8) & 0xff00;
    return 0xff000000u | rb | g;
}

// A pixel column's stretch of a row where some segment's coverage may not be zero.
struct Span {
    int from;
    int to; // included
};

// Each pixel of the spans blended once with the most any segment covers of it, however
// many segments (a join, a cap, a dash) reach it, and its coverage cleared.
void blendSpans(
    std::uint32_t* line, float* coverage, const Span* spans, int count, float alpha, std::uint32_t rgb)
{
    for (int i = 0; i < count; ++i) {
        for (int x = spans[i].from; x <= spans[i].to; ++x) {
            const float share = coverage[x];
            if (share <= 0)
                continue;
            coverage[x] = 0;
            const auto amount = std::min(std::uint32_t(share * alpha + 0.5f), 256u);
            if (amount > 0)
                line[x] = blend(line[x], rgb, amount);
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

    Q_ASSERT(m_strokes.size() <= Walk().m_strokes.size());
    for (Stroke& stroke : m_strokes) {
        std::sort(stroke.segments.begin(), stroke.segments.end(),
            [](const Segment& a, const Segment& b) { return a.top < b.top; });
        for (const Segment& segment : stroke.segments) {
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
    Walk walk;
    paint(walk, image.bits(), image.bytesPerLine(), image.width(), 0, 0, image.height(), coverage.data());
}

void ConnectorRaster::paint(
    Walk& walk, uchar* rows, qsizetype stride, int width, int top, int from, int to, float* coverage) const
{
    if (walk.m_resume >= to)
        return;
    if (m_reach.isEmpty() || m_reach.bottom() < from) {
        walk.m_resume = std::numeric_limits<int>::max();
        return;
    }
    if (m_reach.top() >= to) {
        walk.m_resume = m_reach.top();
        return;
    }
    int resume = std::numeric_limits<int>::max();
    for (size_t i = 0; i < m_strokes.size(); ++i) {
        const Stroke& stroke = m_strokes[i];
        Walk::Stroke& place = walk.m_strokes[i];
        if (stroke.hairline)
            paintHairline(stroke, place, rows, stride, width, top, from, to);
        else
            paintStroke(stroke, place, rows, stride, width, top, from, to, coverage);
        // Below these rows: on at once if a segment goes on past them, else at the next
        // segment's top.
        const std::vector<Segment>& segments = stroke.segments;
        for (std::uint32_t j = place.first; j < place.next; ++j)
            if (segments[j].bottom >= to)
                resume = to;
        if (place.next < segments.size())
            resume = std::min(resume, segments[place.next].top);
    }
    walk.m_resume = resume;
}

void ConnectorRaster::paintHairline(const Stroke& stroke, Walk::Stroke& walk, uchar* rows, qsizetype stride,
    int width, int top, int from, int to) const
{
    const std::vector<Segment>& segments = stroke.segments;
    while (walk.next < segments.size() && segments[walk.next].top < to)
        ++walk.next;
    while (walk.first < walk.next && segments[walk.first].bottom < from)
        ++walk.first;
    // The pen's width of ink a row (0 to 256), as much as a pixel takes at most. The
    // line's place is kept in 16.16 fixed point: its whole pixel, and in the fraction the
    // share of the next one, as the raster engine steps a thin line.
    const auto ink = std::int64_t(std::min(2 * stroke.halfWidth, 1.0f) * stroke.alpha + 0.5f);
    if (ink <= 0)
        return;
    constexpr float one = 65536;
    const std::uint32_t rgb = m_rgb;
    // A blend at no alpha leaves the pixel as it is: no test for it in the loops.
    const auto plotPair = [&](std::uint32_t* line, std::int64_t x, std::int64_t place) {
        const auto share = std::uint32_t(((place >> 8) & 0xff) * ink >> 8);
        if (x >= 0 && x + 1 < width) {
            line[x] = blend(line[x], rgb, std::uint32_t(ink) - share);
            line[x + 1] = blend(line[x + 1], rgb, share);
        } else if (x == -1) {
            line[0] = blend(line[0], rgb, share);
        } else if (x + 1 == width) {
            line[x] = blend(line[x], rgb, std::uint32_t(ink) - share);
        }
    };
    for (std::uint32_t index = walk.first; index < walk.next; ++index) {
        const Segment& segment = segments[index];
        if (segment.bottom < from)
            continue;
        float ax = segment.ax;
        float ay = segment.ay;
        float dx = segment.dx;
        float dy = segment.dy;
        // Each row (or column) whose centre the segment passes, from its start on and
        // short of its end, so a polyline's joins take one run and no more.
        if (std::abs(dy) >= std::abs(dx)) {
            if (dy < 0) {
                ax += dx;
                ay += dy;
                dx = -dx;
                dy = -dy;
            }
            if (dy <= 0)
                continue;
            const float slope = dx / dy;
            const int start = int(std::ceil(ay - 0.5f));
            const int first = std::max(from, start);
            const int last = std::min(to, int(std::ceil(ay + dy - 0.5f))); // excluded
            if (first >= last)
                continue;
            // Stepped from the segment's own first row, so a row takes the same pixels
            // whichever rows are painted together.
            const auto step = std::int64_t(slope * one);
            auto place = std::int64_t((ax + (float(start) + 0.5f - ay) * slope - 0.5f) * one)
                + (first - start) * step;
            uchar* line = rows + (first - top) * stride;
            for (int y = first; y < last; ++y, place += step, line += stride) {
                plotPair(reinterpret_cast<std::uint32_t*>(line), place >> 16, place);
            }
        } else {
            if (dx < 0) {
                ax += dx;
                ay += dy;
                dx = -dx;
                dy = -dy;
            }
            const float slope = dy / dx;
            const int start = int(std::ceil(ax - 0.5f));
            int first = start;
            int last = int(std::ceil(ax + dx - 0.5f)); // excluded
            if (slope != 0) {
                // Only the columns that come within a row of the band's rows.
                const float x0 = ax + (float(from) - 1 - ay) / slope;
                const float x1 = ax + (float(to) + 1 - ay) / slope;
                first = std::max(first, int(std::floor(std::min(x0, x1))));
                last = std::min(last, int(std::ceil(std::max(x0, x1))) + 1);
            }
            first = std::max(first, 0);
            last = std::min(last, width);
            if (first >= last)
                continue;
            const auto step = std::int64_t(slope * one);
            auto place = std::int64_t((ay + (float(start) + 0.5f - ax) * slope - 0.5f) * one)
                + (first - start) * step;
            for (int x = first; x < last; ++x, place += step) {
                const auto y = int(place >> 16);
                const auto share = std::uint32_t(((place >> 8) & 0xff) * ink >> 8);
                if (y >= from && y < to) {
                    auto* pixel = reinterpret_cast<std::uint32_t*>(rows + (y - top) * stride) + x;
                    *pixel = blend(*pixel, rgb, std::uint32_t(ink) - share);
                }
                if (y + 1 >= from && y + 1 < to) {
                    auto* pixel = reinterpret_cast<std::uint32_t*>(rows + (y + 1 - top) * stride) + x;
                    *pixel = blend(*pixel, rgb, share);
                }
            }
        }
    }
}

void ConnectorRaster::paintStroke(const Stroke& stroke, Walk::Stroke& walk, uchar* rows, qsizetype stride,
    int width, int top, int from, int to, float* coverage) const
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
                blendSpans(line, coverage, spans, spanCount, stroke.alpha, m_rgb);
                spanCount = 0;
            }
            spans[spanCount++] = { first, last };
        }
        blendSpans(line, coverage, spans, spanCount, stroke.alpha, m_rgb);
    }
}

} // namespace qh
