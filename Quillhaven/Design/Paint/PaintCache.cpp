/*
 * Repaints the kept image with antialiasing through PaintLayer::make only when there is none or
 * its size or scale changed, then draws it at the origin.
 */
#include "Design/Paint/PaintCache.h"

#include <QPainter>

namespace qh {

void PaintCache::draw(QPainter& painter, QSize size, qreal scale, const PaintLayer::Painting& paint)
{
    if (size.isEmpty())
        return;
    if (m_image.isNull() || size != m_size || scale != m_scale) {
        m_image = PaintLayer::make(size, scale, [&paint](QPainter& p) {
            p.setRenderHint(QPainter::Antialiasing);
            paint(p);
        });
        m_size = size;
        m_scale = scale;
    }
    painter.drawImage(QPointF(), m_image);
}

} // namespace qh
