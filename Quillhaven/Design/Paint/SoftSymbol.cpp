/*
 * Draws two stroked symbols scaled to a point size: a downward chevron and, for any other kind, a
 * check mark. size gives each kind's box, and paint centres that box on the rectangle and strokes
 * a round-capped polyline inside it.
 */
#include "Design/Paint/SoftSymbol.h"

#include <QPainter>
#include <QPainterPath>

namespace qh {

namespace {

// A bold stroke: about a sixth of the text size.
qreal strokeWidth(qreal pointSize)
{
    return pointSize * 0.17;
}

} // namespace

QSizeF SoftSymbol::size(Kind kind, qreal pointSize)
{
    // Example: at 12 points the chevron box is 12.6 × 7.44 and the other kind's box is 12 × 10.8.
    if (kind == ChevronDown)
        return { pointSize * 1.05, pointSize * 0.62 };
    return { pointSize * 1.0, pointSize * 0.9 };
}

void SoftSymbol::paint(QPainter& painter, Kind kind, const QRectF& rect, qreal pointSize, const QColor& color)
{
    const QSizeF box = size(kind, pointSize);
    const qreal w = strokeWidth(pointSize);
    // The stroke's round ends stay inside the box.
    const QRectF r = QRectF(rect.center() - QPointF(box.width(), box.height()) / 2, box)
                         .adjusted(w / 2, w / 2, -w / 2, -w / 2);
    QPainterPath path;
    if (kind == ChevronDown) {
        path.moveTo(r.left(), r.top());
        path.lineTo(r.center().x(), r.bottom());
        path.lineTo(r.right(), r.top());
    } else {
        // The short stroke runs from 55 % down the left edge to 36 % across the bottom, then up to
        // the top right corner.
        path.moveTo(r.left(), r.top() + r.height() * 0.55);
        path.lineTo(r.left() + r.width() * 0.36, r.bottom());
        path.lineTo(r.right(), r.top());
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(color, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
    painter.restore();
}

} // namespace qh
