/*
 * Paints the suit badge inside one save/restore. It draws a soft shadow in the badge's own colour,
 * then the filled disc, then a one-point rim whose white fades from 35% alpha at the top to none
 * at the bottom, and last the suit mark at 11 × scale.
 */
#include "Faces/SuitBadge.h"

#include "Design/Brand/SuitMark.h"
#include "Design/Paint/MarkPath.h"
#include "Design/Paint/SoftShadow.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace qh {

void SuitBadge::paint(QPainter& painter, QPointF topLeft) const
{
    const QRectF square(topLeft, QSizeF(size(), size()));
    QPainterPath disc;
    disc.addEllipse(square);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    SoftShadow::paint(painter, disc, MarkPath::faded(color, 0.35), 3 * scale, QPointF(0, 1.5 * scale));
    painter.fillPath(disc, color);
    QLinearGradient rim(square.topLeft(), square.bottomLeft());
    rim.setColorAt(0, QColor(255, 255, 255, int(255 * 0.35)));
    rim.setColorAt(1, QColor(255, 255, 255, 0));
    painter.setPen(QPen(QBrush(rim), 1));
    painter.setBrush(Qt::NoBrush);
    // The rim ellipse is inset half a point, so the one-point pen falls inside the disc instead of
    // half outside it.
    painter.drawEllipse(square.adjusted(0.5, 0.5, -0.5, -0.5));
    // Rotating about the square's centre turns only the decision's mark. The restore below undoes
    // it.
    if (suit == Suit::Decision) {
        painter.translate(square.center());
        painter.rotate(-9);
        painter.translate(-square.center());
    }
    SuitMark { suit, glyph, 11 * scale }.paint(painter, square);
    painter.restore();
}

} // namespace qh
