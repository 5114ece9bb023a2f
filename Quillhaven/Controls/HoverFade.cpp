/*
 * Drives the hover amount of one widget. A filter on the widget turns Enter, when the widget is
 * enabled, into a fade toward 1 and Leave into a fade toward 0, and each animation step repaints
 * the widget, which reads amount() as it paints.
 */
#include "Controls/HoverFade.h"

#include <QEvent>
#include <QWidget>

namespace qh {

HoverFade::HoverFade(QWidget* widget)
    : m_widget(widget)
{
    m_animation.setStartValue(0.0);
    m_animation.setEndValue(0.0);
    m_animation.setEasingCurve(QEasingCurve::OutCubic);
    m_animation.setDuration(durationMs);
    connect(&m_animation, &QVariantAnimation::valueChanged, widget, [widget] { widget->update(); });
    widget->installEventFilter(this);
}

qreal HoverFade::amount() const
{
    const QVariant value = m_animation.currentValue();
    // An invalid current value counts as 0.
    return value.isValid() ? value.toReal() : 0.0;
}

bool HoverFade::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_widget) {
        if (event->type() == QEvent::Enter && m_widget->isEnabled())
            fadeTo(1);
        else if (event->type() == QEvent::Leave)
            fadeTo(0);
    }
    return false;
}

void HoverFade::fadeTo(qreal target)
{
    // The fade restarts from where the running one stands, so a quick leave reverses it without a
    // jump: leaving at 0.4 eases from 0.4 down to 0.
    m_animation.stop();
    m_animation.setStartValue(amount());
    m_animation.setEndValue(target);
    m_animation.start();
}

} // namespace qh
