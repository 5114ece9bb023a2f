/*
 * Orders pending actions by due time, then by a counter, so waits due together run in the order
 * they were set.
 */
#include "support/ManualClock.h"

namespace qh {

class ManualClock::ManualWait final : public SessionClock::Wait {
public:
    ManualWait(std::weak_ptr<ManualClock*> clock, Key key)
        : m_clock(std::move(clock))
        , m_key(std::move(key))
    {
    }
    ~ManualWait() override
    {
        // The shared pointer dies with the clock, so a wait that outlives it leaves it alone;
        // dropping a wait earlier cancels its action.
        if (const auto clock = m_clock.lock())
            (*clock)->m_waits.erase(m_key);
    }

private:
    std::weak_ptr<ManualClock*> m_clock;
    Key m_key;
};

ManualClock::ManualClock(QDateTime start)
    : m_now(std::move(start))
    , m_alive(std::make_shared<ManualClock*>(this))
{
}

ManualClock::~ManualClock() = default;

std::unique_ptr<SessionClock::Wait> ManualClock::after(
    std::chrono::milliseconds delay, std::function<void()> action)
{
    Key key { m_now.addMSecs(delay.count()), m_nextOrder++ };
    m_waits.emplace(key, std::move(action));
    return std::make_unique<ManualWait>(m_alive, key);
}

void ManualClock::advance(std::chrono::milliseconds by)
{
    const QDateTime end = m_now.addMSecs(by.count());
    while (!m_waits.empty() && m_waits.begin()->first.first <= end) {
        auto first = m_waits.begin();
        m_now = first->first.first;
        // The action is erased before it runs, so it may set new waits, which run in this same
        // advance if they fall due by end.
        auto action = std::move(first->second);
        m_waits.erase(first);
        action();
    }
    m_now = end;
}

} // namespace qh
