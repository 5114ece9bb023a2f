/*
 * Paints the shared paper layers. Each painting function saves and restores the painter, so the
 * caller's pen, brush, clip and hints are left as they were.
 */
#include "Controls/PaperLayers.h"

#include "Design/Paint/SmoothRect.h"
#include "Design/Paint/SoftShadow.h"

#include <QLinearGradient>
#include <QPainter>

#include <cmath>

namespace qh {

void PaperLayers::rim(
    QPainter& painter, const QRectF& rect, qreal radius, qreal lineWidth, const QBrush& brush)
{
    // A rim as wide as the rectangle has no inside to stroke, so it is skipped.
    if (rect.width() <= lineWidth || rect.height() <= lineWidth)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(brush, lineWidth);
    pen.setJoinStyle(Qt::MiterJoin);
    pen.setMiterLimit(10);
    pen.setCapStyle(Qt::FlatCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(SmoothRect::rimPath(rect, radius, lineWidth));
    painter.restore();
}

void PaperLayers::innerShadow(
    QPainter& painter, const QPainterPath& shape, const QColor& color, qreal radius, QPointF offset)
{
    if (shape.isEmpty() || color.alpha() == 0)
        return;
    // The surroundings reach three deviations and the offset past the shape, so that the
    // blur sees no edge of its own.
    const qreal reach = std::ceil(1.5 * radius + std::abs(offset.x()) + std::abs(offset.y())) + 2;
    QPainterPath surround;
    surround.addRect(shape.boundingRect().adjusted(-reach, -reach, reach, reach));
    // Subtracting the shape leaves a frame around it. The frame's blurred shadow, clipped to the
    // shape, falls only on the inside.
    surround = surround.subtracted(shape);
    painter.save();
    painter.setClipPath(shape, Qt::IntersectClip);
    SoftShadow::paint(painter, surround, color, radius, offset);
    painter.restore();
}

QBrush PaperLayers::topDown(const QRectF& rect, const QColor& top, const QColor& bottom, qreal stop)
{
    // The gradient ends at `stop` of the height, and PadSpread holds `bottom` below that point, so
    // with stop 0.5 the lower half is all `bottom`.
    QLinearGradient gradient(
        rect.center().x(), rect.top(), rect.center().x(), rect.top() + rect.height() * stop);
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    gradient.setSpread(QGradient::PadSpread);
    return QBrush(gradient);
}

QColor PaperLayers::faded(QColor color, qreal opacity)
{
    // The colour's own alpha is scaled: alpha 0.5 at opacity 0.4 becomes 0.2.
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

} // namespace qh
