/*
 * Picks and paints a chrome button's background: an optional hover wash, then the tint from fill
 * over the same rounded shape.
 */
#include "Chrome/ChromeButtonStyle.h"

#include "Design/Brand/Brand.h"
#include "Design/Paint/SmoothRect.h"

#include <QPainter>

namespace qh {

QColor ChromeButtonStyle::fill(bool pressed) const
{
    // Active wins over pressed: an active button keeps its copper tint, 0.2 on dark themes and
    // 0.14 on light, pressed or not.
    if (active) {
        QColor copper = Brand::copper;
        copper.setAlphaF(theme.isDark ? 0.2 : 0.14);
        return copper;
    }
    if (!pressed)
        return Qt::transparent;
    QColor ink = theme.ink;
    // The pressed tint is the theme ink at a tenth of its own alpha.
    ink.setAlphaF(ink.alphaF() * 0.1);
    return ink;
}

void ChromeButtonStyle::paint(QPainter& painter, const QRectF& rect, bool hover, bool pressed) const
{
    const QPainterPath shape = SmoothRect::path(rect, radius);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (hover)
        painter.fillPath(shape, theme.hover);
    const QColor tint = fill(pressed);
    // A transparent tint is not filled at all.
    if (tint.alpha() > 0)
        painter.fillPath(shape, tint);
    painter.restore();
}

} // namespace qh
