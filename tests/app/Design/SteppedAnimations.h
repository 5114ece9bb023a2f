#pragma once

#include <QAbstractAnimation>
#include <QCoreApplication>

#include <algorithm>
#include <chrono>

namespace qh::test {

// Qt's animations (the springs, the focus well's fade, a hover) on a clock the test moves:
// while one of these lives, animation time passes only in step(), in frames of 16 ms as on
// a screen, so a motion is seen at the moment the test names however slow the machine.
// An animation that is running when it comes or goes carries on from where it stood.
class SteppedAnimations final : public QAnimationDriver {
public:
    SteppedAnimations() { install(); }
    ~SteppedAnimations() override { uninstall(); }
    SteppedAnimations(const SteppedAnimations&) = delete;
    SteppedAnimations& operator=(const SteppedAnimations&) = delete;

    qint64 elapsed() const override { return m_elapsed; }

    // Moves animation time on by `by`. The events posted so far are delivered before each
    // frame: Qt starts an animation (and the driver) from posted calls, so one started by
    // a click or a focus change takes its steps too.
    void step(std::chrono::milliseconds by)
    {
        for (qint64 left = by.count(); left > 0;) {
            deliverPosted();
            const qint64 frame = std::min(left, frameMs);
            left -= frame;
            // Stopped, no animation runs; a driver advanced while stopped would start.
            if (!isRunning())
                continue;
            m_elapsed += frame;
            advanceAnimation();
        }
        deliverPosted();
    }

protected:
    // Qt reads the driver's time from its start.
    void start() override
    {
        m_elapsed = 0;
        QAnimationDriver::start();
    }

private:
    // Qt starts an animation from a posted call that posts the one starting the driver,
    // and events posted while posted events are sent wait for the next pass.
    static void deliverPosted()
    {
        for (int pass = 0; pass < 3; ++pass)
            QCoreApplication::sendPostedEvents();
    }

    static constexpr qint64 frameMs = 16;
    qint64 m_elapsed = 0;
};

} // namespace qh::test
