#pragma once

#include <optional>

namespace qh {

// One number moving from a value to a target on a curve, read at any time: the motion
// of a canvas card's view state. Springs keep their overshoot; a new target starts from
// where the number stands then.
class Tween {
public:
    enum class Curve { Instant, Linear, EaseOut, EaseInOut, Spring };

    struct Motion {
        Curve curve = Curve::Instant;
        double duration = 0; // the ease's length, or the spring's response
        double dampingFraction = 1;

        static Motion instant() { return {}; }
        static Motion linear(double seconds) { return { Curve::Linear, seconds, 1 }; }
        static Motion easeOut(double seconds) { return { Curve::EaseOut, seconds, 1 }; }
        static Motion easeInOut(double seconds) { return { Curve::EaseInOut, seconds, 1 }; }
        static Motion spring(double response, double damping) { return { Curve::Spring, response, damping }; }
    };

    explicit Tween(double value = 0);

    double value(double now) const;
    double target() const { return m_to; }
    bool moving(double now) const;
    // Moves to target from the value at `now`.
    void animateTo(double target, double now, Motion motion);
    void jumpTo(double value);

    // How far along a move the curve is after t seconds (0 to 1, a spring may pass 1).
    static double progress(const Motion& motion, double t);
    // How long a move lasts.
    static double length(const Motion& motion);

private:
    double m_from;
    double m_to;
    double m_start = 0;
    Motion m_motion;
};

} // namespace qh
