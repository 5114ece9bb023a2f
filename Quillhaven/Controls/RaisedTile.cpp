/*
 * Paints a piece of raised card in four layers, back to front: a soft drop shadow whose colour,
 * blur and drop come from shadow(), the fill, a white gloss that fades downward, and a rim.
 * shadow() ties the shadow to the theme and the pressed flag. paint() brackets all of it in save()
 * and restore(), so the antialiasing hint it sets does not reach the caller's painter.
 */
#include "Controls/RaisedTile.h"

#include "Controls/PaperLayers.h"
#include "Design/Paint/SmoothRect.h"
#include "Design/Paint/SoftShadow.h"

#include <QPainter>

namespace qh {

RaisedTile::Shadow RaisedTile::shadow() const
{
    // Light unpressed 0.16, pressed 0.08; dark unpressed 0.5, pressed 0.25.
    const qreal strength = (theme.isDark ? 0.5 : 0.16) * (pressed ? 0.5 : 1);
    // One value serves as both the blur radius and the downward offset.
    const qreal reach = pressed ? 0.5 : 1.2;
    return { PaperLayers::faded(theme.shadow, strength), reach, reach };
}

QMarginsF RaisedTile::shadowMargins()
{
    // Three deviations of the unpressed blur (radius 1.2), plus its 1.2 drop below.
    return { 2, 2, 2, 3.2 };
}

void RaisedTile::paint(QPainter& painter, const QRectF& rect) const
{
    // An empty rect paints nothing, not even the shadow.
    if (rect.isEmpty())
        return;
    const QPainterPath shape = SmoothRect::path(rect, radius);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const Shadow cast = shadow();
    SoftShadow::paint(painter, shape, cast.color, cast.radius, { 0, cast.offset });
    painter.fillPath(shape, fill.value_or(theme.card));
    const QColor gloss = QColor::fromRgbF(1, 1, 1, theme.isDark ? 0.06f : 0.55f);
    // The gloss fades to a fully transparent copy of itself.
    painter.fillPath(shape, PaperLayers::topDown(rect, gloss, PaperLayers::faded(gloss, 0), 0.5));
    PaperLayers::rim(painter, rect, radius, 0.8, theme.cardStroke);
    painter.restore();
}

} // namespace qh
