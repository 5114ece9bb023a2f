/*
 * Computes a tween's value from its stored ends, start time and motion; nothing ticks, and callers
 * read it at their own clock. value maps elapsed time through progress and mixes the two ends.
 * length tells how long a move lasts, so moving can stop reporting one.
 */
#include "Faces/Tween.h"

#include "Design/Motion/Spring.h"

#include <QEasingCurve>
#include <QPointF>

#include <algorithm>

namespace qh {

namespace {

// Returns one of two cached cubic curves from (0,0) to (1,1): ease-out with control points (0,0)
// and (0.58,1), or ease-in-out with (0.42,0) and (0.58,1). Any x1 other than 0 gets ease-in-out.
const QEasingCurve& bezier(double x1, double x2)
{
    auto make = [](double a, double b) {
        QEasingCurve curve(QEasingCurve::BezierSpline);
        curve.addCubicBezierSegment(QPointF(a, 0), QPointF(b, 1), QPointF(1, 1));
        return curve;
    };
    static const QEasingCurve easeOut = make(0, 0.58);
    static const QEasingCurve easeInOut = make(0.42, 0.58);
    return x1 == 0 && x2 == 0.58 ? easeOut : easeInOut;
}

} // namespace

Tween::Tween(double value)
    : m_from(value)
    , m_to(value)
{
}

double Tween::progress(const Motion& motion, double t)
{
    // At or before the start, only an instant move counts as done; every other curve reports 0.
    if (t <= 0)
        return motion.curve == Curve::Instant ? 1 : 0;
    switch (motion.curve) {
    case Curve::Instant:
        return 1;
    case Curve::Linear:
        // Linear example: duration 0.5 and t 0.2 give 0.4. A zero duration finishes at once.
        return motion.duration <= 0 ? 1 : std::min(1.0, t / motion.duration);
    case Curve::EaseOut:
    case Curve::EaseInOut: {
        if (motion.duration <= 0 || t >= motion.duration)
            return 1;
        const double x1 = motion.curve == Curve::EaseOut ? 0 : 0.42;
        return bezier(x1, 0.58).valueForProgress(t / motion.duration);
    }
    case Curve::Spring:
        if (t >= length(motion))
            return 1;
        return Spring(motion.duration, motion.dampingFraction).progress(t);
    }
    return 1;
}

double Tween::length(const Motion& motion)
{
    switch (motion.curve) {
    case Curve::Instant:
        return 0;
    case Curve::Linear:
    case Curve::EaseOut:
    case Curve::EaseInOut:
        return motion.duration;
    case Curve::Spring:
        return Spring(motion.duration, motion.dampingFraction).settlingTime();
    }
    return 0;
}

double Tween::value(double now) const
{
    return m_from + (m_to - m_from) * progress(m_motion, now - m_start);
}

bool Tween::moving(double now) const
{
    return m_from != m_to && now - m_start < length(m_motion);
}

void Tween::animateTo(double target, double now, Motion motion)
{
    // The current value must be read before the fields change. That way a retarget in mid-move
    // starts where the number stands, spring overshoot included.
    m_from = value(now);
    m_to = target;
    m_start = now;
    m_motion = motion;
}

void Tween::jumpTo(double value)
{
    // m_start is left as it was. An instant motion gives progress 1 at any time, and equal ends
    // keep moving false.
    m_from = value;
    m_to = value;
    m_motion = Motion::instant();
}

} // namespace qh
