/*
 * Runs a QVariantAnimation along a spring curve. The animation timeline stays linear, and
 * `interpolated` turns each linear progress value into seconds and then into spring progress.
 * `animateTo` reads the current speed before stopping, rescales it into whole moves of the new
 * span, and resizes the duration to the new settling time.
 */
#include "Design/Motion/SpringAnimation.h"

#include <cmath>

namespace qh {

namespace {

// Only these numeric types count as numbers; points, rectangles and colours still animate, but
// they carry no velocity across a retarget.
std::optional<double> number(const QVariant& value)
{
    switch (value.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
        return value.toDouble();
    default:
        return std::nullopt;
    }
}

} // namespace

SpringAnimation::SpringAnimation(Spring spring, QObject* parent)
    : QVariantAnimation(parent)
    , m_spring(spring)
{
    setEasingCurve(QEasingCurve::Linear);
    // Duration in milliseconds, rounded up and never under 1.
    setDuration(std::max(1, int(std::ceil(m_spring.settlingTime() * 1000))));
}

std::optional<double> SpringAnimation::currentSpeed() const
{
    auto from = number(startValue());
    auto to = number(endValue());
    // There is no speed unless the animation is running between two numeric values.
    if (state() != Running || !from || !to)
        return std::nullopt;
    double t = currentTime() / 1000.0;
    // The spring's rate is in whole moves per second; multiplying by the span gives value units
    // per second.
    return m_spring.velocity(t, m_startVelocity) * (*to - *from);
}

void SpringAnimation::animateTo(const QVariant& end)
{
    QVariant start = currentValue().isValid() ? currentValue() : end;
    std::optional<double> speed = currentSpeed();
    // The speed has to be read before stop(), because currentSpeed reports nothing once the
    // animation is no longer running.
    stop();

    m_startVelocity = 0;
    auto from = number(start);
    auto to = number(end);
    // A zero span would divide by zero, so the move then starts from rest. For example, speed 50
    // over a span from 0 to 100 gives 0.5 moves per second.
    if (speed && from && to && *to != *from)
        m_startVelocity = *speed / (*to - *from);

    setStartValue(start);
    setEndValue(end);
    setDuration(std::max(1, int(std::ceil(m_spring.settlingTime(0.001, m_startVelocity) * 1000))));
    QVariantAnimation::start();
}

QVariant SpringAnimation::interpolated(const QVariant& from, const QVariant& to, qreal progress) const
{
    // Returns the exact end value on the last frame so any overshoot does not leave a residue.
    if (progress >= 1)
        return to;
    // With linear easing, progress times the duration gives the elapsed seconds.
    double t = progress * duration() / 1000.0;
    return QVariantAnimation::interpolated(from, to, m_spring.progress(t, m_startVelocity));
}

} // namespace qh
