#include "Controls/SoftWell.h"

#include "Design/Brand.h"
#include "Controls/PaperLayers.h"
#include "Design/SmoothRect.h"
#include "Design/SoftShadow.h"

#include <QPainter>

namespace qh {

void SoftWell::paint(QPainter& painter, const QRectF& rect) const
{
    if (rect.isEmpty())
        return;
    const bool dark = theme.isDark;
    const QPainterPath shape = SmoothRect::path(rect, radius);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (focused) {
        // The glow surrounds the well; the translucent fill does not let it tint the text.
        QPainterPath around;
        around.addRect(rect.adjusted(-glowReach, -glowReach, glowReach, glowReach));
        painter.save();
        painter.setClipPath(around.subtracted(shape), Qt::IntersectClip);
        SoftShadow::paint(painter, shape, PaperLayers::faded(Brand::copper, 0.28), 4);
        painter.restore();
    }
    painter.fillPath(shape, dark ? QColor::fromRgbF(0, 0, 0, 0.22f) : QColor::fromRgbF(1, 1, 1, 0.62f));
    PaperLayers::innerShadow(
        painter, shape, PaperLayers::faded(theme.shadow, dark ? 0.5 : 0.12), 1.5, { 0, 1 });
    if (focused)
        PaperLayers::rim(painter, rect, radius, 1.2, PaperLayers::faded(Brand::copper, 0.75));
    else
        PaperLayers::rim(painter, rect, radius, 0.8, theme.cardStroke);
    painter.restore();
}

} // namespace qh
