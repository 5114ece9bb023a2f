#include "Controls/SoftPressButton.h"

#include <QPainter>

namespace qh {

SoftPressButton::SoftPressButton(QWidget* parent)
    : HoverButton(parent)
    , m_press(this)
{
    // pressed() and released() also follow the pointer leaving and re-entering a held
    // button, and the keyboard's space bar.
    connect(this, &QAbstractButton::pressed, this, [this] { m_press.setPressed(true); });
    connect(this, &QAbstractButton::released, this, [this] { m_press.setPressed(false); });
}

void SoftPressButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    m_press.apply(painter, bounds);
    paintContent(painter, bounds);
}

} // namespace qh
