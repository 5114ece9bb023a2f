/*
 * Builds a hammer outline scaled into a rectangle: a rounded head from 6% to 36% of the height,
 * and a handle line from the head's bottom nearly to the bottom.
 */
#include "Faces/Hammer.h"

namespace qh {

QPainterPath Hammer::path(const QRectF& rect)
{
    const qreal x = rect.left();
    const qreal y = rect.top();
    const qreal w = rect.width();
    const qreal h = rect.height();
    QPainterPath path;
    path.addRoundedRect(QRectF(x + 0.06 * w, y + 0.06 * h, 0.88 * w, 0.30 * h), 0.08 * w, 0.08 * w);
    path.moveTo(x + 0.5 * w, y + 0.36 * h);
    path.lineTo(x + 0.5 * w, y + 0.97 * h);
    return path;
}

} // namespace qh
