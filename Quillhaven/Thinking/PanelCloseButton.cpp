/*
 * Draws the thinking panel's close cross as a tab-focusable button with no chrome, fixed at its 29
 * by 29 size hint.
 */
#include "Thinking/PanelCloseButton.h"

#include "Thinking/PanelSymbol.h"

#include <QPainter>

namespace qh {

PanelCloseButton::PanelCloseButton(const QColor& color, QWidget* parent)
    : QAbstractButton(parent)
    , m_color(color)
{
    setAccessibleName(QStringLiteral("Close thinking panel"));
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(sizeHint());
}

void PanelCloseButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QColor color = m_color;
    if (isDown())
        color.setAlphaF(0.6);
    // Insetting 9 on each side leaves an 11 by 11 square for the cross, and a held press fades the
    // stroke to 60% opacity.
    PanelSymbol::paint(painter, PanelSymbol::Kind::Close, QRectF(rect()).adjusted(9, 9, -9, -9), color);
}

} // namespace qh
