#pragma once

#include "Support/SessionClock.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSet>

#include <functional>
#include <memory>

namespace qh {

// The one second hand every build clock on screen follows: while at least one clock is
// shown it ticks once a second on the session clock, and it rests while none is. A
// clock joins with its widget and leaves when it stops showing time or its widget goes,
// so fifty rows cost one wait, never fifty timers. The working dots of the rows pulse on
// its faster beat the same way, all in one phase; under Reduce Motion no dot joins it
// and the dots stand still. GUI thread only.
class RunTick final : public QObject {
    Q_OBJECT

public:
    explicit RunTick(SessionClock& clock, QObject* parent = nullptr);
    ~RunTick() override;

    QDateTime now() const { return m_clock.now(); }

    // `heard` runs on each tick from now on, until `clock` leaves or is destroyed.
    void join(QObject* clock, std::function<void()> heard);
    void leave(QObject* clock);
    qsizetype clocks() const { return m_clocks.size(); }
    bool ticking() const { return m_wait != nullptr; }

    // On each beat of the dots from now on, until `dot` leaves or goes, `inView` says
    // whether the dot can be seen and `frame` repaints it. A dot joins only when motion
    // isn't reduced. More dots in view than `pulseCrowd` stand still together (each
    // repainted once, still): a crowd of moving dots would cost more than it tells.
    void joinPulse(QObject* dot, std::function<bool()> inView, std::function<void()> frame);
    void leavePulse(QObject* dot);
    qsizetype pulses() const { return m_dots.size(); }
    bool pulsing() const { return m_beat != nullptr; }
    // Seconds into the shared pulse, as of its last beat (0 while it rests).
    double pulseSeconds() const { return m_pulseSeconds; }
    // Whether the dots in view are too many to move.
    bool crowded() const { return m_crowded; }
    // Read by a dot when it comes on screen; a dot that pulses goes on until it leaves.
    bool reduceMotion() const { return m_reduceMotion; }
    void setReduceMotion(bool on) { m_reduceMotion = on; }

    static constexpr int intervalMs = 1000;
    static constexpr int pulseFrameMs = 40;
    static constexpr int pulseCrowd = 8;

Q_SIGNALS:
    void ticked();

private:
    void arm();
    void armPulse(int delayMs);
    void pulse();
    void watchGoing(QObject* member);
    void unwatchGoing(QObject* member);

    SessionClock& m_clock;
    QSet<QObject*> m_clocks;
    std::unique_ptr<SessionClock::Wait> m_wait;
    struct Dot {
        std::function<bool()> inView;
        std::function<void()> frame;
    };
    QHash<QObject*, Dot> m_dots;
    bool m_crowded = false;
    std::unique_ptr<SessionClock::Wait> m_beat;
    QDateTime m_pulseStart;
    double m_pulseSeconds = 0;
    bool m_reduceMotion = false;
};

} // namespace qh
