/*
 * Repaints a widget on a looping animation clock so its pending dots can pulse, and reports the
 * dots' opacity at the clock's current phase; the owner switches the clock on and off with
 * setRunning and reads opacity() while painting.
 */
#include "OpenCard/PendingPulse.h"

#include "Faces/PendingDot.h"

#include <QVariantAnimation>
#include <QWidget>

namespace qh {

PendingPulse::PendingPulse(QWidget* widget, bool reduceMotion)
    : QObject(widget)
    , m_widget(widget)
    , m_reduceMotion(reduceMotion)
{
    // One loop runs from 0 to PendingDot::period over that many seconds, forever; a period of 2
    // would give a 2000 ms loop.
    m_clock = new QVariantAnimation(this);
    m_clock->setStartValue(0.0);
    m_clock->setEndValue(PendingDot::period);
    m_clock->setDuration(int(PendingDot::period * 1000));
    m_clock->setLoopCount(-1);
    // Each clock tick only asks for a repaint; the widget reads opacity() while painting.
    connect(m_clock, &QVariantAnimation::valueChanged, this, [this] {
        if (m_widget)
            m_widget->update();
    });
}

void PendingPulse::setRunning(bool on)
{
    // Under Reduce Motion the clock never starts; an unchanged state leaves the clock alone.
    if (m_reduceMotion || on == running())
        return;
    if (on)
        m_clock->start();
    else
        m_clock->stop();
}

bool PendingPulse::running() const
{
    return m_clock->state() == QAbstractAnimation::Running;
}

double PendingPulse::opacity() const
{
    // Stopped or reduced, the dots are drawn fully opaque.
    if (m_reduceMotion || !running())
        return 1;
    return PendingDot::opacity(m_clock->currentValue().toDouble(), false);
}

} // namespace qh
