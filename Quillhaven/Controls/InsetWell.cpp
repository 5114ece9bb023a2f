/*
 * Paints the well in one continuous-corner shape: the fill, then an inner shadow cast one pixel
 * down and clipped to the shape, then the rim, so the rim lies over the shadow.
 */
#include "Controls/InsetWell.h"

#include "Controls/PaperLayers.h"
#include "Design/Paint/SmoothRect.h"

#include <QPainter>

namespace qh {

void InsetWell::paint(QPainter& painter, const QRectF& rect, qreal radius) const
{
    if (rect.isEmpty())
        return;
    const QPainterPath shape = SmoothRect::path(rect, radius);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(shape, fill);
    PaperLayers::innerShadow(painter, shape, shadow, shadowBlur, { 0, 1 });
    PaperLayers::rim(painter, rect, radius, rimWidth, rim);
    painter.restore();
}

} // namespace qh
