#include "Composer/WaitLineTimer.h"

#include <algorithm>

namespace qh {

WaitLineTimer::WaitLineTimer(SessionClock& clock)
    : m_clock(clock)
{
}

QDateTime WaitLineTimer::nextTurn(const QDateTime& createdAt, const QDateTime& now)
{
    const qint64 since = createdAt.msecsTo(now);
    if (since < 1000)
        return createdAt.addMSecs(1000);
    return createdAt.addMSecs((since / 1000 + 1) * 1000);
}

void WaitLineTimer::show(const QUuid& id, const QDateTime& createdAt, std::function<void()> redraw)
{
    m_lines.insert(id, Line { createdAt, nextTurn(createdAt, m_clock.now()), std::move(redraw) });
    sleep();
}

void WaitLineTimer::hide(const QUuid& id)
{
    if (m_lines.remove(id))
        sleep();
}

std::optional<QDateTime> WaitLineTimer::nextWake() const
{
    if (!m_wait)
        return std::nullopt;
    return m_waitDue;
}

void WaitLineTimer::wake()
{
    m_wait.reset(); // the wait that woke us has run
    const QDateTime now = m_clock.now();
    // A redraw only asks for a paint later, but may still show or hide lines: walk a
    // copy of the ids.
    const QList<QUuid> ids = m_lines.keys();
    for (const QUuid& id : ids) {
        auto line = m_lines.find(id);
        if (line == m_lines.end() || line->due > now)
            continue;
        line->due = nextTurn(line->createdAt, now);
        const std::function<void()> redraw = line->redraw;
        if (redraw)
            redraw();
    }
    // A timer that fired a little early finds nothing due and sleeps the rest.
    sleep();
}

void WaitLineTimer::sleep()
{
    if (m_lines.isEmpty()) {
        m_wait.reset();
        return;
    }
    const auto earliest = std::min_element(
        m_lines.cbegin(), m_lines.cend(), [](const Line& a, const Line& b) { return a.due < b.due; });
    if (m_wait && m_waitDue == earliest->due)
        return;
    m_waitDue = earliest->due;
    const qint64 delay = std::max<qint64>(0, m_clock.now().msecsTo(m_waitDue));
    m_wait = m_clock.after(std::chrono::milliseconds(delay), [this] { wake(); });
}

} // namespace qh
