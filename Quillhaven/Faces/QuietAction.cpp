/*
 * Paints the quiet action row in one pass inside a single save/restore: the door-press transform,
 * a hover wash when hovered, a plus drawn as two strokes across the mark's box, the words, and
 * then the press darkening.
 */
#include "Faces/QuietAction.h"

#include "Design/Paint/MarkPath.h"
#include "Design/Paint/SmoothRect.h"
#include "Faces/DoorPressStyle.h"

#include <QPainter>

namespace qh {

void QuietAction::paint(
    QPainter& painter, const FaceLayout::Trailing& row, const DeckTheme& theme, bool hovered, double press)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    DoorPressStyle::transform(painter, row.rect, press);
    if (hovered)
        painter.fillPath(SmoothRect::path(row.rect, 6), theme.hover);
    painter.setPen(MarkPath::pen(theme.muted, 1.3, Qt::RoundCap));
    painter.drawLine(MarkPath::at(row.mark, 0.5, 0), MarkPath::at(row.mark, 0.5, 1));
    painter.drawLine(MarkPath::at(row.mark, 0, 0.5), MarkPath::at(row.mark, 1, 0.5));
    row.text.paint(painter, row.textAt, hovered ? MarkPath::faded(theme.ink, 0.8) : theme.muted);
    // Darkening comes after the words so the press shade lies over everything the row painted.
    DoorPressStyle::darken(painter, row.rect, press);
    painter.restore();
}

} // namespace qh
