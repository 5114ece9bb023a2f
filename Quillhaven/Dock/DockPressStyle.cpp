/*
 * Picks a dock control's ink and wash colours from the theme, the active flag and the pointer
 * situation, and fills the wash as a smooth rounded rectangle.
 */
#include "Dock/DockPressStyle.h"

#include "Design/Brand/Brand.h"
#include "Design/Paint/SmoothRect.h"

#include <QPainter>

namespace qh {

QColor DockPressStyle::foreground(const Situation& situation) const
{
    // An active control ignores the situation entirely, disabled included.
    if (active)
        return theme.isDark ? Brand::copperHi : Brand::copperDeep;
    QColor ink = theme.chromeInk;
    ink.setAlphaF(situation.enabled ? 0.85 : 0.3);
    return ink;
}

QColor DockPressStyle::wash(const Situation& situation) const
{
    QColor color = Qt::transparent;
    // Active wins over pressed, and pressed over hover; a disabled, inactive control gets no wash.
    if (active) {
        color = Brand::copper;
        color.setAlphaF(theme.isDark ? 0.18 : 0.13);
    } else if (situation.pressed && situation.enabled) {
        color = theme.ink;
        color.setAlphaF(0.1);
    } else if (situation.hover && situation.enabled) {
        color = theme.ink;
        color.setAlphaF(0.06);
    }
    return color;
}

void DockPressStyle::paintBackground(QPainter& painter, const QRectF& rect, const Situation& situation) const
{
    const QColor color = wash(situation);
    // A transparent wash draws nothing and leaves the painter untouched.
    if (color.alpha() == 0)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(SmoothRect::path(rect, radius), color);
    painter.restore();
}

} // namespace qh
