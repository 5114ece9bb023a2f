#include "Composer/CardSheet.h"

#include "Design/GrainTexture.h"
#include "Design/PaperLayers.h"
#include "Design/SmoothRect.h"
#include "Design/SoftShadow.h"

#include <QPainter>

namespace qh {

QMarginsF CardSheet::shadowMargins()
{
    return { 22, 18, 22, 28 };
}

void CardSheet::paint(QPainter& painter, const QRectF& rect) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = SmoothRect::path(rect, theme.radius);
    QColor shadow = theme.shadow;
    shadow.setAlphaF(float(std::min(1.0, shadow.alphaF() * (0.5 + elevation) * theme.shadowStrength)));
    SoftShadow::paint(painter, shape, shadow, 8 + 14 * elevation, QPointF(0, 2 + 6 * elevation));
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme.card);
    painter.drawPath(shape);
    if (theme.grain > 0) {
        painter.save();
        painter.setClipPath(shape);
        GrainTexture::overlay(painter, rect, theme.grain, theme.isDark);
        painter.restore();
    }
    const QColor outline = focused ? PaperLayers::faded(theme.ink, 0.35) : theme.cardStroke;
    PaperLayers::rim(painter, rect, theme.radius, focused ? 1.5 : 1, outline);
    painter.restore();
}

} // namespace qh
