#include "Controls/Groove.h"

#include "Controls/PaperLayers.h"
#include "Design/SmoothRect.h"

#include <QPainter>

namespace qh {

void Groove::paint(QPainter& painter, const QRectF& rect) const
{
    if (rect.isEmpty())
        return;
    const bool dark = theme.isDark;
    const QPainterPath shape = SmoothRect::path(rect, radius);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(
        shape, dark ? QColor::fromRgbF(0, 0, 0, 0.28f) : PaperLayers::faded(theme.shadow, 0.075));
    PaperLayers::innerShadow(
        painter, shape, PaperLayers::faded(theme.shadow, dark ? 0.6 : 0.16), 1.6, { 0, 1 });
    const QColor lip = QColor::fromRgbF(1, 1, 1, dark ? 0.05f : 0.6f);
    PaperLayers::rim(painter, rect, radius, 0.8, PaperLayers::topDown(rect, PaperLayers::faded(lip, 0), lip));
    painter.restore();
}

} // namespace qh
