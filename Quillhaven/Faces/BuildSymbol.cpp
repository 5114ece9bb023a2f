/*
 * Draws named icons as stroked paths inside a square. paint centres a square in the given rect,
 * and symbolDrawingFor matches the name against an ordered rule table, by whole name, prefix or
 * suffix, to pick a drawing function. That function adds strokes to one QPainterPath, with points
 * given as fractions of the square, and some drawings vary by the full name. paint then strokes
 * the path with a round pen and fills it in the same colour when the name ends in ".fill". Names
 * that no rule serves get a plain ring.
 */
#include "Faces/BuildSymbol.h"

#include "Design/Paint/MarkPath.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace qh {

namespace {

// The square a symbol is drawn in, and its points as fractions of the square's side.
struct SymbolSquare {
    // r is always square, so s equals both its width and its height.
    QRectF r;
    qreal s = 0;

    // For example, on a 20-point square at (10, 10), at(0.25, 0.5) is (15, 20).
    QPointF at(qreal x, qreal y) const { return QPointF(r.left() + x * r.width(), r.top() + y * r.height()); }
    // The square shrunk by a fraction of its side on every edge.
    QRectF inset(qreal by) const { return r.adjusted(s * by, s * by, -s * by, -s * by); }
    // This is a square whose side is a fraction of s, used with at() to size circles and boxes.
    QSizeF square(qreal side) const { return QSizeF(side * s, side * s); }
};

// The strokes of each drawing; `name` tells the variants of a family apart.
namespace buildSymbolPaths {

void terminal(QPainterPath& path, const SymbolSquare& q, const QString&)
{
    // The first polyline is a chevron pointing right, and the second is the prompt's underline.
    MarkPath::polyline(path, q.r, { { 0.15, 0.25 }, { 0.45, 0.5 }, { 0.15, 0.75 } });
    MarkPath::polyline(path, q.r, { { 0.55, 0.8 }, { 0.9, 0.8 } });
}

void pencil(QPainterPath& path, const SymbolSquare& q, const QString&)
{
    MarkPath::polygon(
        path, q.r, { { 0.15, 0.85 }, { 0.25, 0.6 }, { 0.7, 0.15 }, { 0.85, 0.3 }, { 0.4, 0.75 } });
}

void checkmark(QPainterPath& path, const SymbolSquare& q, const QString& name)
{
    // Names with "circle" anywhere, such as "checkmark.circle.fill", add the ring around the tick.
    if (name.contains(QStringLiteral("circle")))
        path.addEllipse(q.inset(0.05));
    MarkPath::polyline(path, q.r, { { 0.25, 0.52 }, { 0.43, 0.7 }, { 0.77, 0.3 } });
}

// A ring with a cross in it, or with an exclamation mark.
void markInRing(QPainterPath& path, const SymbolSquare& q, const QString& name)
{
    // Any name not starting with "xmark" gets the exclamation mark, so "exclamationmark" variants
    // all share it.
    path.addEllipse(q.inset(0.05));
    if (name.startsWith(QStringLiteral("xmark"))) {
        MarkPath::polyline(path, q.r, { { 0.35, 0.35 }, { 0.65, 0.65 } });
        MarkPath::polyline(path, q.r, { { 0.65, 0.35 }, { 0.35, 0.65 } });
    } else {
        MarkPath::polyline(path, q.r, { { 0.5, 0.3 }, { 0.5, 0.58 } });
        // The dot is a segment 0.01 long, which the round cap turns into a dot.
        MarkPath::polyline(path, q.r, { { 0.5, 0.72 }, { 0.5, 0.73 } });
    }
}

void uturn(QPainterPath& path, const SymbolSquare& q, const QString& name)
{
    // The forward form mirrors the backward one: the shaft, the bend and the sign of the head's
    // arms all swap sides.
    const bool back = name.endsWith(QStringLiteral("backward"));
    const qreal x0 = back ? 0.2 : 0.8;
    const qreal x1 = back ? 0.8 : 0.2;
    const qreal head = back ? 0.18 : -0.18;
    path.moveTo(q.at(x0, 0.35));
    path.lineTo(q.at(x1 + (back ? -0.1 : 0.1), 0.35));
    // The bend is a half ellipse 0.4 across, starting from its top. It sweeps 180° one way or the
    // other, and arcTo joins it to the shaft with a straight segment.
    path.arcTo(QRectF(q.at(back ? 0.45 : 0.15, 0.35), q.square(0.4)), 90, back ? -180 : 180);
    path.lineTo(q.at(0.45, 0.75));
    // The head's tip is at the shaft's start, x0, with its arms running 0.18 back toward the bend,
    // above and below.
    MarkPath::polyline(path, q.r, { { x0 + head, 0.17 }, { x0, 0.35 }, { x0 + head, 0.53 } });
}

void clockwise(QPainterPath& path, const SymbolSquare& q, const QString&)
{
    // Starting at 80° and sweeping −300°, the arc runs clockwise and leaves a 60° gap near the
    // top, where the head sits.
    path.arcMoveTo(q.inset(0.15), 80);
    path.arcTo(q.inset(0.15), 80, -300);
    MarkPath::polyline(path, q.r, { { 0.42, 0.05 }, { 0.6, 0.16 }, { 0.45, 0.32 } });
}

// Diagonal and turning arrows read alike at this size: a shaft and a head.
void arrow(QPainterPath& path, const SymbolSquare& q, const QString&)
{
    // Any name starting with "arrow" that no earlier rule caught, such as "arrow.up.right", is
    // drawn as this one diagonal arrow.
    MarkPath::polyline(path, q.r, { { 0.2, 0.8 }, { 0.8, 0.2 } });
    MarkPath::polyline(path, q.r, { { 0.4, 0.2 }, { 0.8, 0.2 }, { 0.8, 0.6 } });
}

void folder(QPainterPath& path, const SymbolSquare& q, const QString&)
{
    MarkPath::polygon(path, q.r,
        { { 0.1, 0.25 }, { 0.4, 0.25 }, { 0.5, 0.35 }, { 0.9, 0.35 }, { 0.9, 0.8 }, { 0.1, 0.8 } });
}

void play(QPainterPath& path, const SymbolSquare& q, const QString&)
{
    MarkPath::polygon(path, q.r, { { 0.25, 0.15 }, { 0.85, 0.5 }, { 0.25, 0.85 } });
}

void stop(QPainterPath& path, const SymbolSquare& q, const QString&)
{
    // The corner radius is a tenth of the side, however large the symbol is drawn.
    path.addRoundedRect(q.inset(0.2), q.s * 0.1, q.s * 0.1);
}

void eye(QPainterPath& path, const SymbolSquare& q, const QString&)
{
    // Two quadratic curves make the eye's lens, and a circle 0.12 of the side in radius is its
    // pupil.
    path.moveTo(q.at(0.05, 0.5));
    path.quadTo(q.at(0.5, 0.05), q.at(0.95, 0.5));
    path.quadTo(q.at(0.5, 0.95), q.at(0.05, 0.5));
    path.addEllipse(q.r.center(), q.s * 0.12, q.s * 0.12);
}

void magnifyingGlass(QPainterPath& path, const SymbolSquare& q, const QString&)
{
    path.addEllipse(QRectF(q.at(0.1, 0.1), q.square(0.55)));
    MarkPath::polyline(path, q.r, { { 0.58, 0.58 }, { 0.9, 0.9 } });
}

// A page with a folded corner and its lines.
void page(QPainterPath& path, const SymbolSquare& q, const QString&)
{
    MarkPath::polygon(
        path, q.r, { { 0.6, 0.08 }, { 0.2, 0.08 }, { 0.2, 0.92 }, { 0.8, 0.92 }, { 0.8, 0.28 } });
    for (qreal y : { 0.45, 0.6, 0.75 })
        MarkPath::polyline(path, q.r, { { 0.35, y }, { 0.65, y } });
}

void bullets(QPainterPath& path, const SymbolSquare& q, const QString&)
{
    for (qreal y : { 0.25, 0.5, 0.75 }) {
        // The dots are only 0.04 of the side in radius, so the pen's width gives them most of
        // their size.
        path.addEllipse(q.at(0.15, y), q.s * 0.04, q.s * 0.04);
        MarkPath::polyline(path, q.r, { { 0.35, y }, { 0.88, y } });
    }
}

// Two heads and shoulders, the second behind the first.
void people(QPainterPath& path, const SymbolSquare& q, const QString&)
{
    path.addEllipse(q.at(0.38, 0.32), q.s * 0.13, q.s * 0.13);
    path.moveTo(q.at(0.12, 0.85));
    path.quadTo(q.at(0.38, 0.45), q.at(0.64, 0.85));
    path.addEllipse(q.at(0.7, 0.28), q.s * 0.11, q.s * 0.11);
    path.moveTo(q.at(0.66, 0.55));
    path.quadTo(q.at(0.88, 0.5), q.at(0.92, 0.78));
}

void copies(QPainterPath& path, const SymbolSquare& q, const QString&)
{
    path.addRoundedRect(QRectF(q.at(0.3, 0.3), q.square(0.58)), q.s * 0.08, q.s * 0.08);
    // The back sheet is only the L of its edges that shows outside the front square.
    MarkPath::polyline(
        path, q.r, { { 0.2, 0.7 }, { 0.12, 0.7 }, { 0.12, 0.12 }, { 0.7, 0.12 }, { 0.7, 0.2 } });
}

// A speech bubble with its tail; text in it as lines, a question as its mark.
void bubble(QPainterPath& path, const SymbolSquare& q, const QString& name)
{
    // The body is a rounded box 0.84 by 0.6 of the side, and the polyline below it is the tail.
    path.addRoundedRect(QRectF(q.at(0.08, 0.12), QSizeF(0.84 * q.s, 0.6 * q.s)), q.s * 0.18, q.s * 0.18);
    MarkPath::polyline(path, q.r, { { 0.28, 0.72 }, { 0.22, 0.92 }, { 0.45, 0.72 } });
    // Names starting with "questionmark" draw a hook and a dot instead of text lines, then return.
    if (name.startsWith(QStringLiteral("questionmark"))) {
        path.moveTo(q.at(0.4, 0.33));
        path.quadTo(q.at(0.5, 0.2), q.at(0.6, 0.33));
        path.quadTo(q.at(0.6, 0.42), q.at(0.5, 0.46));
        path.lineTo(q.at(0.5, 0.52));
        path.addEllipse(q.at(0.5, 0.62), q.s * 0.02, q.s * 0.02);
        return;
    }
    for (qreal y : { 0.32, 0.5 })
        MarkPath::polyline(path, q.r, { { 0.28, y }, { 0.72, y } });
}

void globe(QPainterPath& path, const SymbolSquare& q, const QString&)
{
    path.addEllipse(q.inset(0.1));
    MarkPath::polyline(path, q.r, { { 0.1, 0.5 }, { 0.9, 0.5 } });
    // The inner ellipse, inset more at the sides than at the top and bottom, is the meridian.
    path.addEllipse(q.r.adjusted(q.s * 0.32, q.s * 0.1, -q.s * 0.32, -q.s * 0.1));
}

void hand(QPainterPath& path, const SymbolSquare& q, const QString&)
{
    // A palm with three fingers rising from its top.
    path.addRoundedRect(QRectF(q.at(0.25, 0.3), QSizeF(0.5 * q.s, 0.6 * q.s)), q.s * 0.2, q.s * 0.2);
    for (qreal x : { 0.33, 0.5, 0.67 })
        MarkPath::polyline(path, q.r, { { x, 0.35 }, { x, 0.1 } });
}

void wrench(QPainterPath& path, const SymbolSquare& q, const QString&)
{
    MarkPath::polyline(path, q.r, { { 0.2, 0.8 }, { 0.6, 0.4 } });
    // A handle and a round head.
    path.addEllipse(QRectF(q.at(0.5, 0.1), q.square(0.35)));
}

// A name without a drawing of its own: a small ring, an "i" in it for information.
void ring(QPainterPath& path, const SymbolSquare& q, const QString& name)
{
    // This ring is smaller than the others, inset 0.2. Only names starting with "info" add the
    // "i".
    path.addEllipse(q.inset(0.2));
    if (name.startsWith(QStringLiteral("info"))) {
        MarkPath::polyline(path, q.r, { { 0.5, 0.47 }, { 0.5, 0.64 } });
        path.addEllipse(q.at(0.5, 0.36), q.s * 0.02, q.s * 0.02);
    }
}

} // namespace buildSymbolPaths

using SymbolDrawing = void (*)(QPainterPath&, const SymbolSquare&, const QString&);

// Which names a drawing serves: the whole name, its start or its end.
struct SymbolRule {
    enum class Match { Whole, Start, End };
    Match match;
    QLatin1StringView name;
    SymbolDrawing draw;

    // A name can be served by several rules, so the caller takes the first one in table order.
    bool serves(const QString& asked) const
    {
        switch (match) {
        case Match::Whole:
            return asked == name;
        case Match::Start:
            return asked.startsWith(name);
        case Match::End:
            return asked.endsWith(name);
        }
        // Reached only if match holds no listed enum value.
        return false;
    }
};

// The drawing of a name: the first rule, in order, that serves it.
SymbolDrawing symbolDrawingFor(const QString& name)
{
    using M = SymbolRule::Match;
    namespace p = buildSymbolPaths;
    // Order matters. "arrow.uturn…" and "arrow.clockwise" come before the bare "arrow" prefix,
    // which would otherwise catch them. "xmark.octagon.fill" is drawn by markInRing, as a ring
    // with a cross.
    static const SymbolRule rules[] = {
        { M::Whole, QLatin1StringView("terminal"), p::terminal },
        { M::Whole, QLatin1StringView("pencil"), p::pencil },
        { M::Start, QLatin1StringView("checkmark"), p::checkmark },
        { M::Start, QLatin1StringView("xmark"), p::markInRing },
        { M::Start, QLatin1StringView("exclamationmark"), p::markInRing },
        { M::Start, QLatin1StringView("arrow.uturn"), p::uturn },
        { M::Whole, QLatin1StringView("arrow.clockwise"), p::clockwise },
        { M::Start, QLatin1StringView("arrow"), p::arrow },
        { M::Whole, QLatin1StringView("folder"), p::folder },
        { M::Whole, QLatin1StringView("play.fill"), p::play },
        { M::Whole, QLatin1StringView("stop.fill"), p::stop },
        { M::Whole, QLatin1StringView("eye"), p::eye },
        { M::Whole, QLatin1StringView("magnifyingglass"), p::magnifyingGlass },
        { M::Whole, QLatin1StringView("doc.text"), p::page },
        { M::Whole, QLatin1StringView("list.bullet"), p::bullets },
        { M::Whole, QLatin1StringView("person.2"), p::people },
        { M::Whole, QLatin1StringView("square.on.square"), p::copies },
        { M::End, QLatin1StringView(".bubble"), p::bubble },
        { M::Whole, QLatin1StringView("globe"), p::globe },
        { M::Start, QLatin1StringView("hand.raised"), p::hand },
        { M::Start, QLatin1StringView("wrench"), p::wrench },
    };
    for (const SymbolRule& rule : rules)
        if (rule.serves(name))
            return rule.draw;
    // For example, "circle.dashed" and "info.circle" match no rule, so both get the ring.
    return p::ring;
}

} // namespace

void BuildSymbol::paint(QPainter& painter, const QString& name, const QRectF& rect, const QColor& color)
{
    // The square's side is the rect's shorter side, centred on the rect's centre. A 30 by 20 rect
    // gives a 20 square inset 5 from each side.
    const qreal s = std::min(rect.width(), rect.height());
    const SymbolSquare square { QRectF(rect.center().x() - s / 2, rect.center().y() - s / 2, s, s), s };
    QPainterPath path;
    symbolDrawingFor(name)(path, square, name);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The stroke is 12% of the side, but at least 1 point. A 10-point symbol draws 1.2-point
    // lines.
    painter.setPen(QPen(color, std::max<qreal>(1, s * 0.12), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // The brush uses the pen's colour, so a ".fill" symbol fills every closed part of its path in
    // that one colour.
    painter.setBrush(name.endsWith(QStringLiteral(".fill")) ? QBrush(color) : QBrush(Qt::NoBrush));
    painter.drawPath(path);
    painter.restore();
}

} // namespace qh
