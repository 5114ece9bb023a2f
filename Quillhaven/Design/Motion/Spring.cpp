#include "Design/Motion/Spring.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qh {

Spring::Spring(double response, double dampingFraction)
    : m_response(std::max(response, 1e-3))
    , m_damping(std::max(dampingFraction, 0.0))
    , m_omega(2 * std::numbers::pi / m_response)
{
}

namespace {

struct FreeMotion {
    double offset; // distance from the rest point
    double rate; // its rate of change
};

// The free motion of y'' + 2ζω y' + ω² y = 0 from offset y0 and rate v0 after t seconds.
FreeMotion solve(double zeta, double omega, double t, double y0, double v0)
{
    if (zeta < 1) {
        const double wd = omega * std::sqrt(1 - zeta * zeta);
        const double a = y0;
        const double b = (zeta * omega * y0 + v0) / wd;
        const double decay = std::exp(-zeta * omega * t);
        const double c = std::cos(wd * t), s = std::sin(wd * t);
        return { decay * (a * c + b * s),
            decay * ((b * wd - zeta * omega * a) * c - (a * wd + zeta * omega * b) * s) };
    }
    if (zeta == 1) {
        const double b = v0 + omega * y0;
        const double decay = std::exp(-omega * t);
        return { decay * (y0 + b * t), decay * (b - omega * (y0 + b * t)) };
    }
    const double root = omega * std::sqrt(zeta * zeta - 1);
    const double r1 = -zeta * omega + root;
    const double r2 = -zeta * omega - root;
    const double a = (v0 - r2 * y0) / (r1 - r2);
    const double b = y0 - a;
    const double e1 = std::exp(r1 * t), e2 = std::exp(r2 * t);
    return { a * e1 + b * e2, a * r1 * e1 + b * r2 * e2 };
}

} // namespace

// A move from 0 to 1 is the free motion from offset -1 toward the rest point 1.
double Spring::progress(double t, double velocity) const
{
    if (t <= 0)
        return 0;
    return 1 + solve(m_damping, m_omega, t, -1, velocity).offset;
}

double Spring::velocity(double t, double velocity) const
{
    return solve(m_damping, m_omega, std::max(t, 0.0), -1, velocity).rate;
}

double Spring::settlingTime(double tolerance, double velocity) const
{
    tolerance = std::max(tolerance, 1e-9);
    // Walk forward in small steps and remember the last time the motion was outside the
    // band; the decay rate bounds how far there is to look.
    const double step = m_response / 240;
    const double decay = std::max(
        m_damping < 1 ? m_damping * m_omega : m_omega * (m_damping - std::sqrt(m_damping * m_damping - 1)),
        1e-6);
    const double horizon
        = std::min(600.0, (std::log(1 / tolerance) + std::log(2 + std::abs(velocity))) / decay * 2 + step);
    double last = 0;
    for (double t = 0; t <= horizon; t += step) {
        if (std::abs(solve(m_damping, m_omega, t, -1, velocity).offset) > tolerance)
            last = t + step;
    }
    return last;
}

Spring::State Spring::step(State state, double target, double dt) const
{
    // The motion is linear, so a step of any length is exact.
    FreeMotion motion = solve(m_damping, m_omega, std::max(dt, 0.0), state.value - target, state.velocity);
    return { target + motion.offset, motion.rate };
}

} // namespace qh
