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
    m_clocks.insert(clock);
    connect(clock, &QObject::destroyed, this, [this, clock] { leave(clock); });
    connect(this, &RunTick::ticked, clock, std::move(heard));
    if (!m_wait)
        arm();
}

void RunTick::leave(QObject* clock)
{
    if (!m_clocks.remove(clock))
        return;
    disconnect(clock, nullptr, this, nullptr);
    disconnect(this, nullptr, clock, nullptr);
    if (m_clocks.isEmpty())
        m_wait.reset();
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

} // namespace qh
