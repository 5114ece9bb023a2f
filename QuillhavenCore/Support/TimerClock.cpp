#include "Support/TimerClock.h"

#include <QTimer>

namespace qh {

namespace {

class TimerWait final : public SessionClock::Wait {
public:
    TimerWait(std::chrono::milliseconds delay, std::function<void()> action)
        : m_timer(new QTimer)
    {
        m_timer->setSingleShot(true);
        QObject::connect(m_timer, &QTimer::timeout, m_timer, std::move(action));
        m_timer->start(delay);
    }
    // The action may end its own wait while the timer is still emitting, so the timer
    // goes later, once control is back in the event loop.
    ~TimerWait() override
    {
        m_timer->stop();
        m_timer->disconnect();
        m_timer->deleteLater();
    }

private:
    QTimer* m_timer;
};

} // namespace

QDateTime TimerClock::now() const
{
    return QDateTime::currentDateTimeUtc();
}

std::unique_ptr<SessionClock::Wait> TimerClock::after(
    std::chrono::milliseconds delay, std::function<void()> action)
{
    return std::make_unique<TimerWait>(delay, std::move(action));
}

} // namespace qh
