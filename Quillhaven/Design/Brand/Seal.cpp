/*
 * Paints the seal in its own 20-point space, scaled into the centred square so that pen widths
 * shrink or grow with it. It draws a heavy outer ring, a faded inner ring 3 points in, and a
 * round-capped check.
 */
#include "Design/Brand/Seal.h"

#include "Design/Paint/MarkPath.h"

namespace qh {

void Seal::paint(QPainter& painter, const QRectF& rect) const
{
    const QRectF square = MarkPath::centredSquare(rect);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(square.topLeft());
    painter.scale(square.width() / side, square.height() / side);
    painter.setBrush(Qt::NoBrush);

    painter.setPen(MarkPath::pen(color, 1.4));
    painter.drawEllipse(QRectF(0, 0, side, side));
    painter.setPen(MarkPath::pen(MarkPath::faded(color, 0.5), 0.7));
    painter.drawEllipse(QRectF(3, 3, side - 6, side - 6));

    QPainterPath check;
    check.moveTo(6, 10.5);
    check.lineTo(9, 13.5);
    check.lineTo(14.5, 7);
    painter.setPen(MarkPath::pen(color, 1.6, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(check);
    painter.restore();
}

} // namespace qh
