/*
 * Paints the pressed look of a door-like button: transform shrinks the painter's drawing about the
 * left end of the rect's middle line, and darken lays a faint black over the rounded shape.
 */
#include "Faces/DoorPressStyle.h"

#include "Design/Paint/SmoothRect.h"

#include <QPainter>

namespace qh {

void DoorPressStyle::transform(QPainter& painter, const QRectF& rect, double amount)
{
    if (amount == 0)
        return;
    // At amount 1 the scale is 0.975, and at 0.5 it is 0.9875. Translating to the anchor and back
    // keeps the leading edge's midpoint fixed while the rest shrinks toward it.
    const double scale = 1 - 0.025 * amount;
    const QPointF anchor(rect.left(), rect.center().y());
    painter.translate(anchor);
    painter.scale(scale, scale);
    painter.translate(-anchor);
}

void DoorPressStyle::darken(QPainter& painter, const QRectF& rect, double amount)
{
    if (amount <= 0)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(SmoothRect::path(rect, 6), QColor(0, 0, 0, int(255 * 0.03 * amount)));
    painter.restore();
}

} // namespace qh
