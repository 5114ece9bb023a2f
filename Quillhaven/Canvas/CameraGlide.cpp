/*
 * Carries the drawn camera toward the session's on three springs, one each for centre x, centre y
 * and scale, which the owner steps once a frame. follow starts a glide or jumps; step advances it
 * and ends it once close and slow. Both restart a single-shot timer through moved, and that timer
 * reports rest settleMs after the last move.
 */
#include "Canvas/CameraGlide.h"

#include "Session/CameraMath.h"

#include <algorithm>
#include <cmath>

namespace qh {

CameraGlide::CameraGlide(const Camera& start, std::function<void()> rested)
    : m_shown(start)
    , m_rested(std::move(rested))
{
    m_clock.start();
    m_rest.setSingleShot(true);
    m_rest.setInterval(int(settleMs));
    // The timer is the connection's context, so the connection goes with it.
    QObject::connect(&m_rest, &QTimer::timeout, &m_rest, [this] {
        if (m_gliding)
            return; // the glide's last step starts the wait again
        m_atRest = true;
        if (m_rested)
            m_rested();
    });
}

void CameraGlide::follow(const Camera& target, const Motion& motion, bool reduceMotion)
{
    moved();
    if (motion.isAnimated() && !reduceMotion) {
        // A follow during a glide keeps the springs' positions and speeds, so the glide bends
        // toward the new target without a jolt.
        if (!m_gliding) {
            m_x = { m_shown.centerX, 0 };
            m_y = { m_shown.centerY, 0 };
            m_scale = { m_shown.scale, 0 };
        }
        m_spring = motion.curve == Motion::Curve::Spring ? Spring(motion.response, motion.dampingFraction)
                                                         : Spring(0.55, 0.9);
        m_gliding = true;
    } else {
        m_gliding = false;
        m_shown = target;
    }
}

void CameraGlide::step(const Camera& target)
{
    constexpr double dt = 1.0 / 60;
    m_x = m_spring.step(m_x, target.centerX, dt);
    m_y = m_spring.step(m_y, target.centerY, dt);
    m_scale = m_spring.step(m_scale, target.scale, dt);
    // The floor at half the lowest scale keeps an overshooting spring from bringing the scale to
    // zero or below.
    m_shown = Camera { m_x.value, m_y.value, std::max(m_scale.value, CameraMath::lowestScale / 2) };
    // Distances and speeds are scaled into view points: 0.1 world points off at scale 0.4 is 0.04
    // points, under the 0.05 limit.
    const double reach
        = std::max(std::abs(m_x.value - target.centerX), std::abs(m_y.value - target.centerY)) * target.scale;
    const double speed = std::max(std::abs(m_x.velocity), std::abs(m_y.velocity)) * target.scale;
    if (reach < 0.05 && speed < 1 && std::abs(m_scale.value - target.scale) < tolerance * target.scale
        && std::abs(m_scale.velocity) < 0.01) {
        m_gliding = false;
        m_shown = target;
    }
    moved();
}

void CameraGlide::settle()
{
    // Stopping the timer here means rested isn't called for this move.
    m_rest.stop();
    m_atRest = true;
}

void CameraGlide::moved()
{
    m_lastMove = m_clock.elapsed();
    m_atRest = false;
    m_rest.start();
}

} // namespace qh
