#pragma once

namespace qh {

// How views should move to a new value: at once, along a spring, or easing out over a
// fixed time. The session hands one to every change signal; a change made outside an
// animation carries `none()`.
struct Motion {
    enum class Curve {
        None,
        Spring,
        EaseOut,
    };

    Curve curve = Curve::None;
    double response = 0; // the spring's response, or the ease's duration, in seconds
    double dampingFraction = 1;

    static constexpr Motion none() { return {}; }
    static constexpr Motion spring(double response, double dampingFraction)
    {
        return { Curve::Spring, response, dampingFraction };
    }
    static constexpr Motion easeOut(double duration) { return { Curve::EaseOut, duration, 1 }; }

    bool isAnimated() const { return curve != Curve::None; }

    bool operator==(const Motion&) const = default;
};

} // namespace qh
