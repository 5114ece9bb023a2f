/*
 * Draws one of the card controls' small symbols inside a square sized from a text size. Most kinds
 * build an open path in the square's unit coordinates and stroke it once, with round caps and
 * joins. The circled exclamation mark is drawn on its own, because it mixes a stroked ring, a
 * stroked bar and a filled dot.
 */
#include "Faces/FaceSymbol.h"

#include "Design/Paint/MarkPath.h"

#include <QPainter>
#include <QPainterPath>

namespace qh {

void FaceSymbol::paint(
    QPainter& painter, Kind kind, const QRectF& rect, qreal pointSize, const QColor& color, qreal weight)
{
    const QRectF box = MarkPath::centredSquare(rect, side(pointSize));
    // The stroke grows with the text size and the weight but never drops below 0.9: at 10 pt and
    // the default weight 1.2 it is 10 × 0.11 × 1.2 = 1.32.
    const qreal width = std::max<qreal>(0.9, pointSize * 0.11 * weight);
    QPainterPath path;
    switch (kind) {
    case ChevronUp:
        // Points are fractions of the square, x across and y down, so (0.5, 0.3) is the apex near
        // the top.
        MarkPath::polyline(path, box, { { 0.1, 0.72 }, { 0.5, 0.3 }, { 0.9, 0.72 } });
        break;
    case ChevronDown:
        MarkPath::polyline(path, box, { { 0.1, 0.3 }, { 0.5, 0.72 }, { 0.9, 0.3 } });
        break;
    case Plus:
        MarkPath::polyline(path, box, { { 0.5, 0.1 }, { 0.5, 0.9 } });
        MarkPath::polyline(path, box, { { 0.1, 0.5 }, { 0.9, 0.5 } });
        break;
    case ArrowUp:
        MarkPath::polyline(path, box, { { 0.5, 0.92 }, { 0.5, 0.1 } });
        MarkPath::polyline(path, box, { { 0.15, 0.44 }, { 0.5, 0.1 }, { 0.85, 0.44 } });
        break;
    case UturnRight: {
        // A hook from the lower left up and over to the right, its head pointing down.
        path.moveTo(MarkPath::at(box, 0.15, 0.95));
        path.lineTo(MarkPath::at(box, 0.15, 0.45));
        path.cubicTo(
            MarkPath::at(box, 0.15, 0.05), MarkPath::at(box, 0.8, 0.05), MarkPath::at(box, 0.8, 0.45));
        path.lineTo(MarkPath::at(box, 0.8, 0.6));
        // The arrowhead's right arm reaches x = 1.05, a little past the square's right edge.
        MarkPath::polyline(path, box, { { 0.55, 0.4 }, { 0.8, 0.65 }, { 1.05, 0.4 } });
        break;
    }
    case ExclamationCircle: {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(MarkPath::pen(color, width));
        painter.setBrush(Qt::NoBrush);
        // The ring is inset by half the stroke so the pen's outer edge stays inside the square.
        painter.drawEllipse(box.adjusted(width / 2, width / 2, -width / 2, -width / 2));
        painter.setPen(MarkPath::pen(color, width * 1.1, Qt::RoundCap));
        painter.drawLine(MarkPath::at(box, 0.5, 0.26), MarkPath::at(box, 0.5, 0.58));
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawEllipse(MarkPath::at(box, 0.5, 0.74), width * 0.7, width * 0.7);
        painter.restore();
        // Returns here because its parts are already painted; the shared stroking below would
        // otherwise draw the empty path.
        return;
    }
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(MarkPath::pen(color, width, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
    painter.restore();
}

} // namespace qh
