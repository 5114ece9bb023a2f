/*
 * Paints the knob in three layers, back to front: the shadow, the gradient fill and the rim, so
 * the rim lies over the fill's edge.
 */
#include "Controls/CreamKnob.h"

#include "Controls/PaperLayers.h"
#include "Design/Paint/SmoothRect.h"
#include "Design/Paint/SoftShadow.h"

#include <QPainter>

namespace qh {

void CreamKnob::paint(QPainter& painter, const QRectF& knob) const
{
    // Half the height as the corner radius rounds a square knob into a full circle.
    const qreal radius = knob.height() / 2;
    const QPainterPath circle = SmoothRect::path(knob, radius);
    SoftShadow::paint(
        painter, circle, QColor::fromRgbF(0, 0, 0, float(shadowOpacity)), shadowBlur, { 0, 1.2 });
    painter.fillPath(circle, PaperLayers::topDown(knob, QColor(255, 253, 248), QColor(241, 230, 214)));
    PaperLayers::rim(painter, knob, radius, 0.6, PaperLayers::faded(QColor(92, 58, 33), rimOpacity));
}

} // namespace qh
