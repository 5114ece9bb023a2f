/*
 * Fills the rounded ink wash behind a popover row.
 */
#include "Dock/DockRowStyle.h"

#include "Design/Paint/SmoothRect.h"

#include <QPainter>

namespace qh {

double DockRowStyle::washOpacity(bool pressed, bool hover)
{
    // Pressed wins over hover: 0.09 against 0.05.
    if (pressed)
        return 0.09;
    return hover ? 0.05 : 0;
}

void DockRowStyle::paint(QPainter& painter, const QRectF& rect, bool pressed, bool hover) const
{
    const double opacity = washOpacity(pressed, hover);
    // Zero opacity skips painting entirely.
    if (opacity <= 0)
        return;
    QColor wash = theme.ink;
    wash.setAlphaF(opacity);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(SmoothRect::path(rect, radius), wash);
    painter.restore();
}

} // namespace qh
