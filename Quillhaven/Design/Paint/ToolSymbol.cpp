/*
 * Draws the named tool symbols from one table of rows. Each row is a function that adds strokes
 * and fills to a ToolStrokes, placed at fractions of a square inset by half the stroke width.
 * paint finds the row and sets the stroke width from the text size and weight. When the transform
 * only translates and there is a device, it renders the paths once into an image kept in a
 * per-thread cache and copies that image onto whole device pixels; otherwise it draws the paths
 * straight onto the painter. has and names read the same table.
 */
#include "Design/Paint/ToolSymbol.h"

#include "Design/Paint/MarkPath.h"

#include <QHash>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <cmath>

namespace qh {

namespace {

// What a row draws: the strokes it adds to `strokes` and the shapes it fills into `fills`,
// in the symbol's square; `width` is the stroke width.
struct ToolStrokes {
    // Drawn with a round-capped, round-joined pen of `width` and no brush.
    QPainterPath strokes;
    // Drawn with a solid brush and no pen, so dots and filled shapes have no outline widening
    // them.
    QPainterPath fills;
    // paint overwrites this before any row draws, and several rows size their dots from it.
    qreal width = 1;
};

using ToolDrawing = void (*)(ToolStrokes& out, const QRectF& box);

// `name` must equal the whole requested name exactly; the lookup compares it as Latin-1 text.
struct ToolRow {
    const char* name;
    ToolDrawing draw;
};

// The radius is in the painter's units, not a fraction of the box; callers pass a multiple of the
// stroke width or of the box width.
void toolDot(QPainterPath& path, QPointF centre, qreal radius)
{
    path.addEllipse(centre, radius, radius);
}

// The inset is in the painter's units on every side.
void toolCircle(QPainterPath& path, const QRectF& box, qreal inset)
{
    path.addEllipse(box.adjusted(inset, inset, -inset, -inset));
}

// The ellipse inside the fractions (x0, y0) to (x1, y1) of the box.
void toolOval(QPainterPath& path, const QRectF& box, qreal x0, qreal y0, qreal x1, qreal y1)
{
    // The two points are opposite corners. The key's ring, 0.06 to 0.46 across and 0.3 to 0.7
    // down, is a circle in a square box.
    path.addEllipse(QRectF(MarkPath::at(box, x0, y0), MarkPath::at(box, x1, y1)));
}

// A cubic curve on to `to` past the controls a and b, all in fractions of the box.
void toolCurve(QPainterPath& path, const QRectF& box, QPointF a, QPointF b, QPointF to)
{
    // cubicTo continues from the path's current point, so a moveTo or an earlier segment must come
    // first.
    path.cubicTo(
        MarkPath::at(box, a.x(), a.y()), MarkPath::at(box, b.x(), b.y()), MarkPath::at(box, to.x(), to.y()));
}

// A ring with an upright stroke from `top` to `bottom` and a dot at `dot`, as fractions of
// the box's height: the exclamation mark and the "i" of information.
void toolMarkInCircle(ToolStrokes& out, const QRectF& box, qreal top, qreal bottom, qreal dot)
{
    // Inset by half a stroke so the ring's outer edge lies on the box edge rather than half a
    // stroke past it.
    toolCircle(out.strokes, box, out.width / 2);
    MarkPath::polyline(out.strokes, box, { { 0.5, top }, { 0.5, bottom } });
    // The dot goes into the fills so it is solid. Its radius is 0.7 of the stroke width: at width
    // 1.17 that is about 0.82.
    toolDot(out.fills, MarkPath::at(box, 0.5, dot), out.width * 0.7);
}

// A small plus in a badge at the lower right, for the "add" variants.
void toolBadgePlus(ToolStrokes& out, const QRectF& box)
{
    // Both bars are 0.4 of the box long and cross at (0.8, 0.78); the calling rows leave that
    // corner of their outline open.
    MarkPath::polyline(out.strokes, box, { { 0.8, 0.58 }, { 0.8, 0.98 } });
    MarkPath::polyline(out.strokes, box, { { 0.6, 0.78 }, { 1.0, 0.78 } });
}

// The table order is the order names() returns. The lambdas capture nothing, so each converts to a
// ToolDrawing pointer. A new symbol only needs a new row here.
const std::array toolRows = {
    ToolRow { "magnifyingglass",
        [](ToolStrokes& out, const QRectF& box) {
            out.strokes.addEllipse(QRectF(MarkPath::at(box, 0.06, 0.06), MarkPath::at(box, 0.68, 0.68)));
            MarkPath::polyline(out.strokes, box, { { 0.64, 0.64 }, { 0.94, 0.94 } });
        } },
    ToolRow { "slider.horizontal.3",
        [](ToolStrokes& out, const QRectF& box) {
            // Three rails, each with its knob at a different place.
            const qreal rows[] = { 0.2, 0.5, 0.8 };
            // The knob radius is 0.11 of the box width, so knobs scale with the symbol, not with
            // the stroke weight.
            const qreal knobs[] = { 0.66, 0.3, 0.56 };
            for (int i = 0; i < 3; ++i) {
                MarkPath::polyline(out.strokes, box, { { 0.04, rows[i] }, { 0.96, rows[i] } });
                toolDot(out.fills, MarkPath::at(box, knobs[i], rows[i]), box.width() * 0.11);
            }
        } },
    ToolRow { "checkmark",
        [](ToolStrokes& out, const QRectF& box) {
            MarkPath::polyline(out.strokes, box, { { 0.08, 0.55 }, { 0.38, 0.86 }, { 0.92, 0.16 } });
        } },
    ToolRow { "minus",
        [](ToolStrokes& out, const QRectF& box) {
            MarkPath::polyline(out.strokes, box, { { 0.1, 0.5 }, { 0.9, 0.5 } });
        } },
    ToolRow { "plus",
        [](ToolStrokes& out, const QRectF& box) {
            MarkPath::polyline(out.strokes, box, { { 0.5, 0.1 }, { 0.5, 0.9 } });
            MarkPath::polyline(out.strokes, box, { { 0.1, 0.5 }, { 0.9, 0.5 } });
        } },
    ToolRow { "chevron.down",
        [](ToolStrokes& out, const QRectF& box) {
            // The two chevrons mirror each other vertically: 0.32 and 0.7 here, 0.68 and 0.3
            // below.
            MarkPath::polyline(out.strokes, box, { { 0.12, 0.32 }, { 0.5, 0.7 }, { 0.88, 0.32 } });
        } },
    ToolRow { "chevron.up",
        [](ToolStrokes& out, const QRectF& box) {
            MarkPath::polyline(out.strokes, box, { { 0.12, 0.68 }, { 0.5, 0.3 }, { 0.88, 0.68 } });
        } },
    ToolRow { "exclamationmark.circle",
        [](ToolStrokes& out, const QRectF& box) { toolMarkInCircle(out, box, 0.26, 0.56, 0.73); } },
    ToolRow { "exclamationmark.triangle.fill",
        [](ToolStrokes& out, const QRectF& box) {
            // A filled triangle with the mark cut out of it.
            QPainterPath triangle;
            // The triangle is built in its own path so the mark can be subtracted from it alone
            // before anything reaches the fills.
            MarkPath::polygon(triangle, box, { { 0.5, 0.06 }, { 0.97, 0.92 }, { 0.03, 0.92 } });
            QPainterPath mark;
            const qreal w = out.width;
            // The bar is one stroke wide and centred on x = 0.5. It runs from 0.34 of the height
            // for 0.28 of it, and its corner radius of half its width rounds both ends.
            mark.addRoundedRect(
                QRectF(MarkPath::at(box, 0.5, 0.34) - QPointF(w / 2, 0), QSizeF(w, box.height() * 0.28)),
                w / 2, w / 2);
            // The dot goes into the mark path, so it is cut out too.
            toolDot(mark, MarkPath::at(box, 0.5, 0.78), w * 0.65);
            // subtracted leaves the bar and dot as holes, through which whatever lies under the
            // symbol shows.
            out.fills.addPath(triangle.subtracted(mark));
        } },
    ToolRow { "ellipsis.circle",
        [](ToolStrokes& out, const QRectF& box) {
            toolCircle(out.strokes, box, out.width / 2);
            for (qreal x : { 0.3, 0.5, 0.7 })
                toolDot(out.fills, MarkPath::at(box, x, 0.5), out.width * 0.75);
        } },
    ToolRow { "point.topleft.down.curvedto.point.bottomright.up",
        [](ToolStrokes& out, const QRectF& box) {
            // Two points joined by a curve: down from the upper left, up into the lower right.
            toolDot(out.fills, MarkPath::at(box, 0.14, 0.18), box.width() * 0.11);
            toolDot(out.fills, MarkPath::at(box, 0.86, 0.82), box.width() * 0.11);
            // The curve starts below the upper dot (0.3 against 0.18) and ends above the lower one
            // (0.7 against 0.82), so the stroke does not run over them.
            out.strokes.moveTo(MarkPath::at(box, 0.14, 0.3));
            out.strokes.cubicTo(
                MarkPath::at(box, 0.14, 0.95), MarkPath::at(box, 0.86, 0.05), MarkPath::at(box, 0.86, 0.7));
        } },
    ToolRow { "arrow.up.left.and.arrow.down.right",
        [](ToolStrokes& out, const QRectF& box) {
            // Each arrow is a diagonal shaft plus an L-shaped head drawn at its corner.
            MarkPath::polyline(out.strokes, box, { { 0.12, 0.12 }, { 0.42, 0.42 } });
            MarkPath::polyline(out.strokes, box, { { 0.12, 0.44 }, { 0.12, 0.12 }, { 0.44, 0.12 } });
            MarkPath::polyline(out.strokes, box, { { 0.58, 0.58 }, { 0.88, 0.88 } });
            MarkPath::polyline(out.strokes, box, { { 0.56, 0.88 }, { 0.88, 0.88 }, { 0.88, 0.56 } });
        } },
    ToolRow { "square.and.pencil",
        [](ToolStrokes& out, const QRectF& box) {
            // The square's outline stops at the top (0.5) and on the right side (0.5), leaving the
            // upper right open for the pencil.
            MarkPath::polyline(out.strokes, box,
                { { 0.5, 0.14 }, { 0.1, 0.14 }, { 0.1, 0.9 }, { 0.86, 0.9 }, { 0.86, 0.5 } });
            // The pencil's outline is closed by repeating its first point, because a polyline does
            // not close itself.
            MarkPath::polyline(out.strokes, box,
                { { 0.4, 0.6 }, { 0.44, 0.46 }, { 0.84, 0.06 }, { 0.94, 0.16 }, { 0.54, 0.56 },
                    { 0.4, 0.6 } });
        } },
    ToolRow { "rectangle.stack.badge.plus",
        [](ToolStrokes& out, const QRectF& box) {
            MarkPath::polyline(out.strokes, box, { { 0.18, 0.1 }, { 0.82, 0.1 } });
            MarkPath::polyline(out.strokes, box, { { 0.1, 0.24 }, { 0.9, 0.24 } });
            // The right side stops at 0.52 and the bottom edge at 0.5, so the lower right is left
            // open for the badge plus.
            MarkPath::polyline(out.strokes, box,
                { { 0.5, 0.9 }, { 0.04, 0.9 }, { 0.04, 0.4 }, { 0.96, 0.4 }, { 0.96, 0.52 } });
            toolBadgePlus(out, box);
        } },
    ToolRow { "doc.badge.plus",
        [](ToolStrokes& out, const QRectF& box) {
            // The page outline stops at (0.5, 0.94) and (0.74, 0.5), leaving the lower right open
            // for the badge.
            MarkPath::polyline(out.strokes, box,
                { { 0.5, 0.94 }, { 0.14, 0.94 }, { 0.14, 0.06 }, { 0.5, 0.06 }, { 0.74, 0.3 },
                    { 0.74, 0.5 } });
            // The folded corner: a vertical drop and a horizontal line meeting the outline at
            // (0.74, 0.3).
            MarkPath::polyline(out.strokes, box, { { 0.5, 0.06 }, { 0.5, 0.3 }, { 0.74, 0.3 } });
            toolBadgePlus(out, box);
        } },
    ToolRow { "square.stack.3d.up",
        [](ToolStrokes& out, const QRectF& box) {
            // Three flat layers seen from above, stacked upward.
            MarkPath::polygon(
                out.strokes, box, { { 0.5, 0.08 }, { 0.94, 0.3 }, { 0.5, 0.52 }, { 0.06, 0.3 } });
            // The two lower layers show only their front edges, as if hidden under the layer
            // above.
            MarkPath::polyline(out.strokes, box, { { 0.06, 0.5 }, { 0.5, 0.72 }, { 0.94, 0.5 } });
            MarkPath::polyline(out.strokes, box, { { 0.06, 0.7 }, { 0.5, 0.92 }, { 0.94, 0.7 } });
        } },
    ToolRow { "key",
        [](ToolStrokes& out, const QRectF& box) {
            // The bow is a ring, the shaft starts at its right edge, and the two teeth hang down
            // at different lengths.
            toolOval(out.strokes, box, 0.06, 0.3, 0.46, 0.7);
            MarkPath::polyline(out.strokes, box, { { 0.46, 0.5 }, { 0.94, 0.5 } });
            MarkPath::polyline(out.strokes, box, { { 0.8, 0.5 }, { 0.8, 0.68 } });
            MarkPath::polyline(out.strokes, box, { { 0.66, 0.5 }, { 0.66, 0.64 } });
        } },
    ToolRow { "person.2",
        [](ToolStrokes& out, const QRectF& box) {
            // One person in front, a second a little behind at the right.
            toolOval(out.strokes, box, 0.12, 0.12, 0.42, 0.42);
            // Shoulders are quadratic arcs. The second person is smaller, and its shoulder starts
            // at 0.6 so it looks partly behind the first.
            out.strokes.moveTo(MarkPath::at(box, 0.02, 0.9));
            out.strokes.quadTo(MarkPath::at(box, 0.27, 0.42), MarkPath::at(box, 0.52, 0.9));
            toolOval(out.strokes, box, 0.56, 0.18, 0.82, 0.44);
            out.strokes.moveTo(MarkPath::at(box, 0.6, 0.62));
            out.strokes.quadTo(MarkPath::at(box, 0.86, 0.5), MarkPath::at(box, 0.98, 0.86));
        } },
    ToolRow { "lightbulb",
        [](ToolStrokes& out, const QRectF& box) {
            // The bulb runs from (0.36, 0.72) over the top to (0.64, 0.72). closeSubpath then
            // draws the straight base between those points.
            out.strokes.moveTo(MarkPath::at(box, 0.36, 0.72));
            toolCurve(out.strokes, box, { 0.1, 0.5 }, { 0.2, 0.04 }, { 0.5, 0.04 });
            toolCurve(out.strokes, box, { 0.8, 0.04 }, { 0.9, 0.5 }, { 0.64, 0.72 });
            out.strokes.closeSubpath();
            // Two base lines, the lower one shorter.
            MarkPath::polyline(out.strokes, box, { { 0.38, 0.84 }, { 0.62, 0.84 } });
            MarkPath::polyline(out.strokes, box, { { 0.42, 0.96 }, { 0.58, 0.96 } });
        } },
    ToolRow { "hammer",
        [](ToolStrokes& out, const QRectF& box) {
            MarkPath::polygon(out.strokes, box,
                { { 0.2, 0.12 }, { 0.7, 0.12 }, { 0.82, 0.26 }, { 0.7, 0.36 }, { 0.2, 0.36 } });
            // The handle drops from the head's lower edge at x = 0.45.
            MarkPath::polyline(out.strokes, box, { { 0.45, 0.36 }, { 0.45, 0.96 } });
        } },
    ToolRow { "stop.fill",
        [](ToolStrokes& out, const QRectF& box) {
            const QRectF square(MarkPath::at(box, 0.2, 0.2), MarkPath::at(box, 0.8, 0.8));
            // The corner radius is 0.1 of the box width, so it scales with the symbol.
            out.fills.addRoundedRect(square, box.width() * 0.1, box.width() * 0.1);
        } },
    ToolRow { "folder",
        [](ToolStrokes& out, const QRectF& box) {
            // A folder with its tab on the upper left.
            MarkPath::polygon(out.strokes, box,
                { { 0.04, 0.2 }, { 0.38, 0.2 }, { 0.48, 0.32 }, { 0.96, 0.32 }, { 0.96, 0.86 },
                    { 0.04, 0.86 } });
            MarkPath::polyline(out.strokes, box, { { 0.04, 0.42 }, { 0.96, 0.42 } });
        } },
    ToolRow { "arrow.up.forward.square",
        [](ToolStrokes& out, const QRectF& box) {
            const QRectF square(MarkPath::at(box, 0.06, 0.06), MarkPath::at(box, 0.94, 0.94));
            out.strokes.addRoundedRect(square, box.width() * 0.18, box.width() * 0.18);
            MarkPath::polyline(out.strokes, box, { { 0.34, 0.66 }, { 0.66, 0.34 } });
            MarkPath::polyline(out.strokes, box, { { 0.4, 0.34 }, { 0.66, 0.34 }, { 0.66, 0.6 } });
        } },
    ToolRow { "paintpalette",
        [](ToolStrokes& out, const QRectF& box) {
            // A palette with a thumb notch at the bottom and three dabs of paint.
            out.strokes.moveTo(MarkPath::at(box, 0.5, 0.06));
            // Four cubic segments run round the outline and end back at the starting point (0.5,
            // 0.06).
            toolCurve(out.strokes, box, { 0.1, 0.06 }, { 0.02, 0.5 }, { 0.16, 0.74 });
            toolCurve(out.strokes, box, { 0.3, 0.96 }, { 0.56, 0.7 }, { 0.62, 0.86 });
            toolCurve(out.strokes, box, { 0.72, 1.0 }, { 0.98, 0.8 }, { 0.96, 0.5 });
            toolCurve(out.strokes, box, { 0.94, 0.22 }, { 0.76, 0.06 }, { 0.5, 0.06 });
            // The dabs are 0.8 of the stroke width in radius.
            for (const QPointF dab : { QPointF(0.35, 0.3), QPointF(0.61, 0.25), QPointF(0.79, 0.47) })
                toolDot(out.fills, MarkPath::at(box, dab.x(), dab.y()), out.width * 0.8);
        } },
    ToolRow { "info.circle",
        [](ToolStrokes& out, const QRectF& box) { toolMarkInCircle(out, box, 0.44, 0.74, 0.28); } },
    ToolRow { "plus.square.on.square",
        [](ToolStrokes& out, const QRectF& box) {
            // A square with a plus, over the corner of another behind it.
            const QRectF front(MarkPath::at(box, 0.3, 0.04), MarkPath::at(box, 0.96, 0.7));
            out.strokes.addRoundedRect(front, box.width() * 0.12, box.width() * 0.12);
            MarkPath::polyline(out.strokes, box,
                { { 0.16, 0.3 }, { 0.04, 0.3 }, { 0.04, 0.96 }, { 0.7, 0.96 }, { 0.7, 0.84 } });
            // The plus is centred at (0.63, 0.37), the middle of the front square.
            MarkPath::polyline(out.strokes, box, { { 0.63, 0.2 }, { 0.63, 0.54 } });
            MarkPath::polyline(out.strokes, box, { { 0.46, 0.37 }, { 0.8, 0.37 } });
        } },
};

// A linear search over the table that returns the first row whose name matches, or nullptr for an
// unknown name.
const ToolRow* toolRow(const QString& name)
{
    const auto found = std::find_if(toolRows.begin(), toolRows.end(),
        [&](const ToolRow& row) { return name == QLatin1String(row.name); });
    return found == toolRows.end() ? nullptr : &*found;
}

} // namespace

bool ToolSymbol::has(const QString& name)
{
    return toolRow(name) != nullptr;
}

QStringList ToolSymbol::names()
{
    // The names are copied out of the table's Latin-1 text in table order.
    QStringList all;
    for (const ToolRow& row : toolRows)
        all << QString::fromLatin1(row.name);
    return all;
}

namespace {

// Strokes are painted before fills, so a fill lies over any stroke it overlaps. An empty path
// skips its pass and leaves that pen or brush unset.
void drawToolStrokes(QPainter& painter, const ToolStrokes& out, const QColor& color)
{
    painter.setRenderHint(QPainter::Antialiasing);
    if (!out.strokes.isEmpty()) {
        painter.setPen(MarkPath::pen(color, out.width, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(out.strokes);
    }
    if (!out.fills.isEmpty()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawPath(out.fills);
    }
}

// Symbols drawn once per name, size, colour, weight, pixel ratio and quarter-pixel
// offset: the controls over the table repaint theirs every frame.
QHash<QString, QImage>& keptToolSymbols()
{
    // thread_local gives each painting thread its own cache, so threads never share an entry.
    thread_local QHash<QString, QImage> kept;
    return kept;
}

// When the cache is full it is emptied entirely, never trimmed, so it holds at most this many
// images.
constexpr int toolSymbolCacheLimit = 512;

} // namespace

// Returns false only for an unknown name; every drawing path returns true.
bool ToolSymbol::paint(QPainter& painter, const QString& name, const QRectF& rect, qreal pointSize,
    const QColor& color, qreal weight)
{
    const ToolRow* row = toolRow(name);
    if (!row)
        return false;
    ToolStrokes out;
    // For example, 13 pt at weight 1 gives 1.17, and 1.6 gives about 1.87. At 8 pt, 0.72 is raised
    // to the 0.9 floor.
    out.width = std::max<qreal>(0.9, pointSize * 0.09 * weight);
    // The round ends stay inside the square.
    const QRectF square = MarkPath::centredSquare(rect, side(pointSize));
    const QRectF box = square.adjusted(out.width / 2, out.width / 2, -out.width / 2, -out.width / 2);
    const QTransform transform = painter.worldTransform();
    const QPaintDevice* device = painter.device();
    // A type above TxTranslate scales, rotates, shears or projects.
    if (transform.type() > QTransform::TxTranslate || !device) {
        // Scaled or turned: drawn straight, as a picture would blur.
        row->draw(out, box);
        // save and restore undo the antialiasing hint, pen and brush that drawToolStrokes sets on
        // the caller's painter.
        painter.save();
        drawToolStrokes(painter, out, color);
        painter.restore();
        return true;
    }
    const qreal ratio = device->devicePixelRatioF();
    // A 2-unit border around the square inside the picture keeps antialiased edges from being
    // clipped.
    const qreal margin = 2;
    const QPointF origin = square.topLeft() - QPointF(margin, margin);
    // Where the picture's corner lands in device pixels, and its part of a pixel.
    const QPointF at = transform.map(origin) * ratio;
    // For example, an x of 10.37 gives a whole of 10 and a part of round(1.48)/4 = 0.25. A
    // fraction above 0.875 rounds to a full 1.0, and the two spare pixels in the image size leave
    // room for it.
    const QPointF whole(std::floor(at.x()), std::floor(at.y()));
    const QPointF part(std::round((at.x() - whole.x()) * 4) / 4, std::round((at.y() - whole.y()) * 4) / 4);
    // The key holds every input except the rect's whole-pixel position, so the same symbol drawn
    // at any whole-pixel place reuses one image.
    const QString key = name + QLatin1Char('|') + QString::number(pointSize) + QLatin1Char('|')
        + QString::number(color.rgba64(), 16) + QLatin1Char('|') + QString::number(weight) + QLatin1Char('|')
        + QString::number(ratio) + QLatin1Char('|') + QString::number(part.x()) + QLatin1Char('|')
        + QString::number(part.y());
    QHash<QString, QImage>& kept = keptToolSymbols();
    auto found = kept.constFind(key);
    if (found == kept.constEnd()) {
        // For example, a 13.65 square plus margins spans 17.65. At ratio 2 the image is ceil(35.3)
        // + 2 = 38 pixels square.
        const qreal span = square.width() + 2 * margin;
        const int pixels = int(std::ceil(span * ratio)) + 2;
        QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
        // With the ratio set, the inner painter works in the same logical units as the caller.
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        {
            // The painter lives in this block so it finishes with the image before the image is
            // stored and drawn.
            QPainter onto(&image);
            // Moves `origin` to `part` device pixels from the image corner, so the cached picture
            // carries the sub-pixel offset.
            onto.translate(part / ratio - origin);
            // Paths are built only on a miss; a cache hit never calls the row.
            row->draw(out, box);
            drawToolStrokes(onto, out, color);
        }
        // The whole cache is emptied before the insert, so the new image is the first entry
        // afterwards.
        if (kept.size() >= toolSymbolCacheLimit)
            kept.clear();
        found = kept.insert(key, image);
    }
    // Laid on whole device pixels, so the picture is copied, never resampled.
    painter.drawImage(transform.inverted().map(whole / ratio), *found);
    return true;
}

} // namespace qh
