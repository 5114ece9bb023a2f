#include "Design/Motion/SpringValue.h"

#include <QWidget>

namespace qh {

SpringValue::SpringValue(QWidget* widget, Spring spring, double value)
    : m_widget(widget)
    , m_motion(spring)
    , m_value(value)
    , m_target(value)
{
    QObject::connect(&m_motion, &QVariantAnimation::valueChanged, m_widget, [this](const QVariant& now) {
        m_value = now.toDouble();
        m_widget->update();
    });
}

bool SpringValue::moving() const
{
    return m_motion.state() == QAbstractAnimation::Running;
}

void SpringValue::animateTo(double target)
{
    if (target == m_target && (moving() || m_value == target))
        return;
    m_target = target;
    if (!moving()) {
        // A stopped animation still holds the value it ended on; start from where the
        // control stands now, which a jump may have changed since.
        m_motion.setStartValue(m_value);
        m_motion.setEndValue(m_value);
        m_motion.setCurrentTime(0);
    }
    m_motion.animateTo(target);
}

void SpringValue::jumpTo(double value)
{
    m_motion.stop();
    m_target = value;
    if (m_value == value)
        return;
    m_value = value;
    m_widget->update();
}

} // namespace qh
