#include "BuildUI/RunTick.h"

namespace qh {

RunTick::RunTick(SessionClock& clock, QObject* parent)
    : QObject(parent)
    , m_clock(clock)
{
}

RunTick::~RunTick() = default;

void RunTick::join(QObject* clock, std::function<void()> heard)
{
    if (!clock || m_clocks.contains(clock))
        return;
    watchGoing(clock);
    m_clocks.insert(clock);
    connect(this, &RunTick::ticked, clock, std::move(heard));
    if (!m_wait)
        arm();
}

void RunTick::leave(QObject* clock)
{
    if (!m_clocks.remove(clock))
        return;
    disconnect(this, &RunTick::ticked, clock, nullptr);
    unwatchGoing(clock);
    if (m_clocks.isEmpty())
        m_wait.reset();
}

void RunTick::joinPulse(QObject* dot, std::function<bool()> inView, std::function<void()> frame)
{
    if (!dot || m_reduceMotion || m_dots.contains(dot))
        return;
    watchGoing(dot);
    m_dots.insert(dot, Dot { std::move(inView), std::move(frame) });
    if (!m_beat) {
        m_pulseStart = m_clock.now();
        m_pulseSeconds = 0;
        m_crowded = false;
        armPulse(pulseFrameMs);
    }
}

void RunTick::leavePulse(QObject* dot)
{
    if (!m_dots.remove(dot))
        return;
    unwatchGoing(dot);
    if (m_dots.isEmpty()) {
        m_beat.reset();
        m_pulseSeconds = 0;
    }
}

void RunTick::watchGoing(QObject* member)
{
    // One watch for an object that both shows time and pulses.
    if (m_clocks.contains(member) || m_dots.contains(member))
        return;
    connect(member, &QObject::destroyed, this, [this, member] {
        leave(member);
        leavePulse(member);
    });
}

void RunTick::unwatchGoing(QObject* member)
{
    if (!m_clocks.contains(member) && !m_dots.contains(member))
        disconnect(member, &QObject::destroyed, this, nullptr);
}

void RunTick::arm()
{
    m_wait = m_clock.after(std::chrono::milliseconds(intervalMs), [this] {
        // The wait ran out: the next one is set before anyone hears the tick, so a
        // clock that leaves while it hears can end the ticking.
        arm();
        Q_EMIT ticked();
    });
}

void RunTick::armPulse(int delayMs)
{
    m_beat = m_clock.after(std::chrono::milliseconds(delayMs), [this] { pulse(); });
}

void RunTick::pulse()
{
    m_pulseSeconds = double(m_pulseStart.msecsTo(m_clock.now())) / 1000;
    QList<std::function<void()>> seen;
    for (const Dot& dot : std::as_const(m_dots))
        if (dot.inView())
            seen.append(dot.frame);
    const bool crowded = seen.size() > pulseCrowd;
    // A crowd is looked at again once a second, not every frame.
    armPulse(crowded ? intervalMs : pulseFrameMs);
    // A crowd that forms repaints its dots still once; after that it stands.
    if (crowded && m_crowded)
        return;
    m_crowded = crowded;
    // A dot's frame may take another away: each runs from the list taken before.
    for (const auto& frame : std::as_const(seen))
        frame();
}

} // namespace qh
