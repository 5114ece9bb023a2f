#pragma once

namespace qh {

// A damped spring given as the interface describes motion: its response (the period of
// the undamped oscillation, in seconds) and its damping fraction (1 settles without
// overshoot, below 1 overshoots and rings, above 1 creeps). Unit mass, stiffness
// (2π / response)², damping 4π · fraction / response.
//
// A move from 0 to 1 follows progress(t); overshoot is kept (progress goes past 1 for a
// fraction below 1). A move that starts while the value is already moving carries its
// velocity in.
class Spring {
public:
    Spring(double response, double dampingFraction);

    double response() const { return m_response; }
    double dampingFraction() const { return m_damping; }

    // Where a move from 0 to 1 stands t seconds after it began, starting with velocity
    // `velocity` (in units of the whole move per second).
    double progress(double t, double velocity = 0) const;
    // Its velocity at that time.
    double velocity(double t, double velocity = 0) const;

    // How long the move takes to come and stay within `tolerance` of the end (the
    // whole move being 1).
    double settlingTime(double tolerance = 0.001, double velocity = 0) const;

    // Where a value moving toward a target is after dt seconds, exactly; for callers that
    // change the target while it moves.
    struct State {
        double value = 0;
        double velocity = 0;
    };
    State step(State state, double target, double dt) const;

private:
    double m_response;
    double m_damping;
    double m_omega; // undamped angular frequency
};

} // namespace qh
