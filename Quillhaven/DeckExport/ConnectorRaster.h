#pragma once

#include "Canvas/EdgeData.h"
#include "Design/Theme/ConnectionStyle.h"

#include <QList>
#include <QPointF>
#include <QRect>

#include <cstdint>
#include <vector>

class QImage;

namespace qh {

// A connector of the picture drawn straight into the rows of an RGB32 image, as
// ConnectorPainter draws it with a QPainter: the same path of its style (the pencil's two
// wobbling passes, the thread's sag), width, round caps and joins, dashes, opacity and
// start dot. Its curves are flattened once at the picture's scale. A pen no wider than a
// pixel steps along its segments two pixels a row, as the raster engine draws such a pen;
// a wider one gives each pixel of a row its antialiased coverage by the nearest segment,
// blended once. The picture's thousands of hairlines so cost a few pixels a row each
// instead of a path stroked and filled by the raster engine, with a lock taken for every
// few spans. Painting only reads it, so the bands of a picture may paint one connector on
// several threads at once, ConnectorRuns cutting it into the runs of each band.
class ConnectorRaster {
public:
    // The connector in pixels of a picture at `scale` pixels per point whose top-left
    // corner is the table point `origin`.
    ConnectorRaster(
        const EdgeData& edge, ConnectionStyle style, bool dark, double scale, const QPointF& origin);

    // The pixels the connector may touch.
    QRect reach() const { return m_reach; }

    // The whole connector over the whole of `image`, the picture itself.
    void paint(QImage& image) const;

    // Source-over of an opaque colour at `alpha` (0 to 256) on an opaque pixel.
    static std::uint32_t blend(std::uint32_t pixel, std::uint32_t rgb, std::uint32_t alpha)
    {
        const std::uint32_t rest = 256 - alpha;
        const std::uint32_t rb = (((rgb & 0xff00ff) * alpha + (pixel & 0xff00ff) * rest) >> 8) & 0xff00ff;
        const std::uint32_t g = (((rgb & 0xff00) * alpha + (pixel & 0xff00) * rest) >> 8) & 0xff00;
        return 0xff000000u | rb | g;
    }

private:
    friend class ConnectorRuns;

    // A stretch of the pen from a to b (a dot where they meet), its rows from top to
    // bottom included, over which its coverage is not zero.
    struct Segment {
        float ax, ay, dx, dy; // from a, and on to b
        float reciprocal; // of the squared length; 0 for a dot
        int top, bottom;
    };
    // One blend of the pen: the union of its segments, painted at one alpha.
    struct Stroke {
        std::vector<Segment> segments; // by their top row
        float halfWidth = 0;
        float alpha = 0; // 0 to 256
        // A solid pen no wider than a pixel: drawn as the raster engine draws such a pen,
        // a run of two pixels a row (or a column where it runs flatter) sharing the
        // pen's width by where the line passes between them. Otherwise each pixel takes
        // the pen's coverage at its distance from the nearest segment.
        bool hairline = false;
        int top = 0, bottom = -1; // the rows of all its segments
    };
    // Where the painting of a wider pen has got to, row by row down the picture: the
    // segments before `first` lie above the rows, those from `next` on below them.
    struct Walk {
        std::uint32_t first = 0;
        std::uint32_t next = 0;
    };

    void addStroke(const QList<QPointF>& points, double halfWidth, const QList<double>& dashes, double alpha);
    static void addSegment(Stroke& stroke, const QPointF& a, const QPointF& b);
    // Paints the picture's rows [from, to) of a wider pen into `rows`, whose first row is
    // the picture's row `top`, going on from where `walk` left off, so rows go down in
    // order. `coverage` is at least the picture's width, all zero, and is left so. The
    // pixels set in `hidden`, `words` words a row from the row `top` on, are left as they
    // are.
    void paintStroke(const Stroke& stroke, Walk& walk, uchar* rows, qsizetype stride, int width, int top,
        int from, int to, float* coverage, const std::uint64_t* hidden, size_t words) const;

    std::vector<Stroke> m_strokes;
    std::uint32_t m_rgb = 0;
    QRect m_reach;
};

} // namespace qh
