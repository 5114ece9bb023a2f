/*
 * Paints the button inside the transform DoorPressStyle applies for `press`, so the words and the
 * arrow move together. Both take one colour: a faded ink when hovered, otherwise the theme's muted
 * colour.
 */
#include "Faces/TurnOverButton.h"

#include "Design/Paint/MarkPath.h"
#include "Faces/DoorPressStyle.h"
#include "Faces/FaceSymbol.h"

#include <QPainter>

namespace qh {

void TurnOverButton::paint(
    QPainter& painter, const FaceLayout::Trailing& row, const DeckTheme& theme, bool hovered, double press)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    DoorPressStyle::transform(painter, row.hit, press);
    const QColor color = hovered ? MarkPath::faded(theme.ink, 0.8) : theme.muted;
    row.text.paint(painter, row.textAt, color);
    FaceSymbol::paint(painter, FaceSymbol::UturnRight, row.mark, 9.5, color, 1.3);
    painter.restore();
}

} // namespace qh
