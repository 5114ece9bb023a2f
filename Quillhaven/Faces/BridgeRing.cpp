/*
 * Paints the ring by scaling the painter about the frame's centre and stroking a smooth rounded
 * outline of the frame, unfilled.
 */
#include "Faces/BridgeRing.h"

#include "Design/Paint/MarkPath.h"
#include "Design/Paint/SmoothRect.h"

#include <QPainter>

namespace qh {

void BridgeRing::paint(QPainter& painter, const QRectF& frame) const
{
    // At progress 0.5 this gives opacity 0.175 and scale 1.175; from progress 1 on, opacity is 0
    // or less and nothing is drawn.
    const double opacity = (1 - progress) * 0.35;
    if (opacity <= 0)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const double scale = 1 + 0.35 * progress;
    painter.translate(frame.center());
    painter.scale(scale, scale);
    painter.translate(-frame.center());
    painter.setPen(MarkPath::pen(MarkPath::faded(color, opacity), 1.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(SmoothRect::path(frame, 14));
    painter.restore();
}

} // namespace qh
