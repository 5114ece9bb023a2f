#pragma once

#include "Design/Motion/Spring.h"
#include "Design/Motion/SpringAnimation.h"

class QWidget;

namespace qh {

// A number a control draws from (a press depth, a knob's place) that either jumps to a
// new value or moves there on a spring, repainting the control at every step. A control
// owns one per motion: its own clicks animate, values set from outside jump.
class SpringValue {
public:
    SpringValue(QWidget* widget, Spring spring, double value = 0);

    double value() const { return m_value; }
    // Where the value is heading (its value when at rest).
    double target() const { return m_target; }
    bool moving() const;

    // Moves to `target` along the spring, carrying any speed it already has.
    void animateTo(double target);
    // Stands at `value` at once, stopping any motion.
    void jumpTo(double value);

private:
    QWidget* m_widget;
    SpringAnimation m_motion;
    double m_value;
    double m_target;
};

} // namespace qh
