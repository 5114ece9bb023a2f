#pragma once

#include "Design/Motion/Spring.h"
#include "Model/Camera.h"
#include "Session/Motion.h"

#include <QElapsedTimer>
#include <QTimer>

#include <functional>

namespace qh {

// The camera the table draws: the session's, or on its way there on a spring while a
// move glides, one step a frame. It also tells how long the camera has held still:
// cards are drawn at their own resolution once it has settled, and the overview map
// is drawn anew, crisp, once it has come to rest.
class CameraGlide {
public:
    // How close the scale comes to the target's before a glide ends, relative to it.
    static constexpr double tolerance = 1e-3;
    // How long after the last camera change the camera counts as settled.
    static constexpr qint64 settleMs = 140;

    // rested is called when the camera comes to rest by itself, settleMs after its last
    // move.
    CameraGlide(const Camera& start, std::function<void()> rested);

    const Camera& shown() const { return m_shown; }
    bool isGliding() const { return m_gliding; }

    // Follows a change of the session's camera: a glide under an animated motion (unless
    // motion is reduced), else a jump.
    void follow(const Camera& target, const Motion& motion, bool reduceMotion);
    // One frame of the glide, 1/60 s, toward the target; it ends once close and slow.
    void step(const Camera& target);

    // Milliseconds since the glide was made, the clock fresh items and connectors run on.
    qint64 elapsed() const { return m_clock.elapsed(); }
    // Whether the camera has held still for settleMs.
    bool settled() const { return !m_gliding && m_clock.elapsed() - m_lastMove > settleMs; }
    // Whether the camera has come to rest since it last moved: settleMs after its last
    // move, or when told so at the end of a gesture.
    bool atRest() const { return m_atRest && !m_gliding; }
    void settle();

private:
    void moved();

    Camera m_shown;
    bool m_gliding = false;
    Spring m_spring { 0.55, 0.9 };
    Spring::State m_x, m_y, m_scale;
    QElapsedTimer m_clock;
    qint64 m_lastMove = 0;
    bool m_atRest = true;
    QTimer m_rest;
    std::function<void()> m_rested;
};

} // namespace qh
