/*
 * Tracks how far a control is pressed in, as a value from 0 to 1 driven by a spring animation.
 * Each spring frame stores the value and repaints the owning widget, which reads amount() while
 * painting. Press state changes come from the widget's mouse handlers through press().
 */
#include "OpenCard/PressSpring.h"

#include "Design/Motion/SpringAnimation.h"
#include "Faces/DoorPressStyle.h"

#include <QWidget>

namespace qh {

PressSpring::PressSpring(QWidget* widget, std::function<bool()> reduceMotion)
    : QObject(widget)
    , m_widget(widget)
    , m_reduceMotion(std::move(reduceMotion))
    , m_spring(new SpringAnimation(Spring(DoorPressStyle::response, DoorPressStyle::dampingFraction), this))
{
    // Each spring frame becomes the readable amount and triggers a repaint, if the widget still
    // exists.
    connect(m_spring, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_amount = value.toDouble();
        if (m_widget)
            m_widget->update();
    });
}

void PressSpring::press(bool down)
{
    // A repeated goal returns early, so the running spring is not restarted.
    if (down == m_down)
        return;
    m_down = down;
    const double goal = down ? 1 : 0;
    // Reduce Motion is asked on every change of goal, so a change of setting takes effect at the
    // next press; the spring stops and the amount jumps straight to 0 or 1.
    if (m_reduceMotion && m_reduceMotion()) {
        m_spring->stop();
        m_amount = goal;
        if (m_widget)
            m_widget->update();
        return;
    }
    if (m_spring->state() != QAbstractAnimation::Running) {
        // A settled spring starts from where the control stands, jumped there or not.
        m_spring->setStartValue(m_amount);
        m_spring->setEndValue(m_amount);
    }
    m_spring->animateTo(goal);
}

bool PressSpring::isMoving() const
{
    return m_spring->state() == QAbstractAnimation::Running;
}

} // namespace qh
