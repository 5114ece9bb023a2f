/*
 * Paints the well behind a text field in two passes: when focused, a copper glow outside the
 * well's shape, then the inset fill and rim. Focus changes the glow and the rim's width and
 * colour; the theme picks the fill for light or dark paper.
 */
#include "Controls/SoftWell.h"

#include "Controls/InsetWell.h"
#include "Controls/PaperLayers.h"
#include "Design/Brand/Brand.h"
#include "Design/Paint/SmoothRect.h"
#include "Design/Paint/SoftShadow.h"

#include <QPainter>

namespace qh {

void SoftWell::paint(QPainter& painter, const QRectF& rect) const
{
    // An empty rect draws nothing, glow included.
    if (rect.isEmpty())
        return;
    const bool dark = theme.isDark;
    if (focused) {
        // The glow surrounds the well; the translucent fill does not let it tint the text.
        const QPainterPath shape = SmoothRect::path(rect, radius);
        QPainterPath around;
        around.addRect(rect.adjusted(-glowReach, -glowReach, glowReach, glowReach));
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        // Clips to a frame glowReach wide around the well minus the well's own shape, so the glow
        // shows only outside the well.
        painter.setClipPath(around.subtracted(shape), Qt::IntersectClip);
        SoftShadow::paint(painter, shape, PaperLayers::faded(Brand::copper, 0.28), 4);
        painter.restore();
    }
    // The last two arguments follow focus: 1.2 and copper at 75 % when focused, otherwise 0.8 and
    // the theme's card stroke.
    InsetWell {
        dark ? QColor::fromRgbF(0, 0, 0, 0.22f) : QColor::fromRgbF(1, 1, 1, 0.62f),
        PaperLayers::faded(theme.shadow, dark ? 0.5 : 0.12),
        1.5,
        focused ? 1.2 : 0.8,
        focused ? QBrush(PaperLayers::faded(Brand::copper, 0.75)) : QBrush(theme.cardStroke),
    }
        .paint(painter, rect, radius);
}

} // namespace qh
