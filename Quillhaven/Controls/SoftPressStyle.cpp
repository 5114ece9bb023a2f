/*
 * Keeps one spring-driven depth per widget, from 0 at rest to 1 pressed. scale() maps that depth
 * to a drawing scale, and apply() turns the painter by it about a rectangle's centre.
 */
#include "Controls/SoftPressStyle.h"

#include <QPainter>

namespace qh {

SoftPressStyle::SoftPressStyle(QWidget* widget)
    : m_depth(widget, spring())
{
}

void SoftPressStyle::setPressed(bool pressed)
{
    m_depth.animateTo(pressed ? 1 : 0);
}

qreal SoftPressStyle::scale() const
{
    // Linear in depth: 0 gives 1, 1 gives 0.97, and 0.5 gives 0.985.
    return 1 + (pressedScale - 1) * m_depth.value();
}

void SoftPressStyle::apply(QPainter& painter, const QRectF& rect) const
{
    const qreal s = scale();
    if (s == 1)
        return;
    const QPointF centre = rect.center();
    painter.translate(centre);
    painter.scale(s, s);
    painter.translate(-centre);
}

} // namespace qh
