/*
 * Paints the groove as one InsetWell whose fill, shadow and lip gradient come from the theme, with
 * darker values on a dark theme.
 */
#include "Controls/Groove.h"

#include "Controls/InsetWell.h"
#include "Controls/PaperLayers.h"

namespace qh {

void Groove::paint(QPainter& painter, const QRectF& rect) const
{
    const bool dark = theme.isDark;
    // The lip's gradient runs from clear at the top to this white at the bottom edge.
    const QColor lip = QColor::fromRgbF(1, 1, 1, dark ? 0.05f : 0.6f);
    InsetWell {
        dark ? QColor::fromRgbF(0, 0, 0, 0.28f) : PaperLayers::faded(theme.shadow, 0.075),
        PaperLayers::faded(theme.shadow, dark ? 0.6 : 0.16),
        1.6,
        0.8,
        PaperLayers::topDown(rect, PaperLayers::faded(lip, 0), lip),
    }
        .paint(painter, rect, radius);
}

} // namespace qh
