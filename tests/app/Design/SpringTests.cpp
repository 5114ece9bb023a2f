/*
 * Tests Spring and SpringAnimation. Spring gives the progress of a damped move from 0 toward 1,
 * its velocity, its settling time and an exact step from a state. The tests treat the first
 * constructor argument as a period and the second as the damping fraction. SpringAnimation plays
 * that curve between QVariant start and end values, and on retarget it carries on from the current
 * value and speed.
 */
#include "Design/Motion/Spring.h"
#include "Design/Motion/SpringAnimation.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace qh;

namespace {

// Samples the progress every millisecond over [0, until) and keeps the highest. Starting from 0
// means a spring that never rises reports 0, and the 1 ms grid bounds how precisely the overshoot
// can be found.
double peak(const Spring& spring, double until = 3)
{
    double highest = 0;
    for (double t = 0; t < until; t += 0.001)
        highest = std::max(highest, spring.progress(t));
    return highest;
}

} // namespace

TEST(SpringTest, UnderdampedSpringsOvershootAndCriticalOnesDoNot)
{
    EXPECT_DOUBLE_EQ(Spring(0.55, 0.5).progress(0), 0);
    // A damping fraction of ζ overshoots by exp(-πζ/√(1-ζ²)).
    const double zeta = 0.5;
    // For ζ = 0.5 the formula gives exp(-1.814) ≈ 0.163, so the peak sits near 1.163.
    EXPECT_NEAR(peak(Spring(0.55, zeta)) - 1, std::exp(-M_PI * zeta / std::sqrt(1 - zeta * zeta)), 1e-4);
    EXPECT_GT(peak(Spring(0.45, 0.85)), 1.0);
    // Critical and overdamped springs never pass the target, beyond rounding.
    EXPECT_LE(peak(Spring(0.55, 1.0)), 1.0 + 1e-12);
    EXPECT_LE(peak(Spring(0.55, 2.0)), 1.0 + 1e-12);
    // The peak of an underdamped spring comes half a damped period in.
    const double damped = 2 * M_PI / 0.55 * std::sqrt(1 - zeta * zeta);
    // With ζ = 0.5 the damped frequency is 2π/0.55·0.866 ≈ 9.89 rad/s, so the peak falls at π/9.89
    // ≈ 0.318 s.
    EXPECT_NEAR(Spring(0.55, zeta).progress(M_PI / damped), peak(Spring(0.55, zeta)), 1e-5);
}

TEST(SpringTest, SettlingTimeIsWhenTheMoveStaysWithinTolerance)
{
    for (double damping : { 0.3, 0.7, 0.9, 1.0, 1.5 }) {
        SCOPED_TRACE(damping);
        Spring spring(0.55, damping);
        double settled = spring.settlingTime(0.001);
        EXPECT_GT(settled, 0.1);
        EXPECT_LT(settled, 5);
        // Every sample in the 3 s after the settling time stays within the tolerance; ASSERT stops
        // at the first one that does not.
        for (double t = settled; t < settled + 3; t += 0.005)
            ASSERT_LE(std::abs(1 - spring.progress(t)), 0.001) << "at " << t;
        // Ten milliseconds earlier the move is still more than half the tolerance away, so the
        // settling time is not set much later than it needs to be.
        EXPECT_GT(std::abs(1 - spring.progress(settled - 0.01)), 0.001 * 0.5);
    }
    // Stiffer springs settle sooner.
    EXPECT_LT(Spring(0.3, 0.9).settlingTime(), Spring(0.6, 0.9).settlingTime());
}

TEST(SpringTest, SteppingFollowsTheClosedFormAndCarriesVelocity)
{
    Spring spring(0.55, 0.7);
    Spring::State state;
    for (int frame = 1; frame <= 120; ++frame) {
        // Each frame starts from the state the previous step returned. A match to 1e-9 across 120
        // frames leaves no room for integration error to build up.
        state = spring.step(state, 1.0, 1.0 / 120);
        ASSERT_NEAR(state.value, spring.progress(frame / 120.0), 1e-9) << "frame " << frame;
    }
    // A long frame lands where the motion is, not somewhere unstable.
    Spring::State jump = spring.step({ 0, 0 }, 1.0, 2.0);
    // A whole 2 s frame still lands on the closed form.
    EXPECT_NEAR(jump.value, spring.progress(2.0), 1e-9);

    // A move begun with velocity v leaves at that slope.
    const double v = 4;
    // A finite difference over 10 µs approximates the starting slope, which should equal the given
    // velocity of 4.
    EXPECT_NEAR(spring.progress(1e-5, v) / 1e-5, v, 1e-2);
    EXPECT_NEAR(spring.velocity(0, v), v, 1e-9);
    // The starting velocity is checked for a critically damped (1.0) and an overdamped (1.8)
    // spring too.
    EXPECT_NEAR(Spring(0.55, 1.0).velocity(0, v), v, 1e-9);
    EXPECT_NEAR(Spring(0.55, 1.8).velocity(0, v), v, 1e-9);
}

TEST(SpringTest, AnimationOvershootsAndEndsExactlyOnTheTarget)
{
    SpringAnimation animation(Spring(0.5, 0.5));
    animation.setStartValue(0.0);
    animation.setEndValue(100.0);
    const int duration = animation.duration();
    // The duration in milliseconds is the settling time in seconds times 1000, to within 1 ms.
    EXPECT_NEAR(duration, Spring(0.5, 0.5).settlingTime() * 1000, 1.0);
    double highest = 0;
    for (int ms = 0; ms <= duration; ms += 5) {
        animation.setCurrentTime(ms);
        highest = std::max(highest, animation.currentValue().toDouble());
    }
    EXPECT_GT(highest, 110);
    animation.setCurrentTime(duration);
    // At the full duration the value is exactly the end value, although the curve itself is only
    // within tolerance there.
    EXPECT_EQ(animation.currentValue().toDouble(), 100.0);

    // Points overshoot too.
    SpringAnimation points(Spring(0.5, 0.5));
    points.setStartValue(QPointF(0, 0));
    points.setEndValue(QPointF(10, 20));
    // 0.5/√0.75/2 ≈ 0.289 s is half the damped period of this spring, where its peak falls, so the
    // y coordinate should be past 20.
    points.setCurrentTime(int(0.5 / std::sqrt(0.75) / 2 * 1000));
    EXPECT_GT(points.currentValue().toPointF().y(), 20);
}

TEST(SpringTest, RetargetingCarriesTheVelocity)
{
    SpringAnimation animation(Spring(0.55, 0.9));
    animation.animateTo(0.0);
    animation.animateTo(100.0);
    animation.setCurrentTime(100);
    const double at = animation.currentValue().toDouble();
    ASSERT_GT(at, 0);
    ASSERT_LT(at, 100);
    animation.animateTo(200.0);
    // Retargeting makes the value at that moment the new start value.
    EXPECT_EQ(animation.startValue().toDouble(), at);
    // Moving on without a stop: the first few milliseconds gain more than a spring at rest.
    animation.setCurrentTime(10);
    SpringAnimation rest(Spring(0.55, 0.9));
    rest.setStartValue(at);
    rest.setEndValue(200.0);
    rest.setCurrentTime(10);
    // Ten milliseconds on, the retargeted animation has gained more than twice what a spring
    // starting at rest from the same place gains, which shows that the speed was carried over.
    EXPECT_GT(animation.currentValue().toDouble() - at, 2 * (rest.currentValue().toDouble() - at));
    animation.stop();
}
