#pragma once

#include "Support/SessionClock.h"

#include <map>

namespace qh {

// A clock that moves only when told: advance() runs every wait that falls due, earliest
// first (waits due at the same moment in the order they were set), each at its own time.
// For tests and benchmarks that must not depend on the wall clock.
class ManualClock final : public SessionClock {
public:
    explicit ManualClock(QDateTime start = QDateTime(QDate(2024, 5, 1), QTime(9, 0), QTimeZone::utc()));
    ~ManualClock() override;

    QDateTime now() const override { return m_now; }
    std::unique_ptr<Wait> after(std::chrono::milliseconds delay, std::function<void()> action) override;

    void advance(std::chrono::milliseconds by);
    // Waits set and neither run nor cancelled.
    int pendingCount() const { return int(m_waits.size()); }

private:
    class ManualWait;
    using Key = std::pair<QDateTime, quint64>;

    QDateTime m_now;
    quint64 m_nextOrder = 0;
    std::map<Key, std::function<void()>> m_waits;
    std::shared_ptr<ManualClock*> m_alive;
};

} // namespace qh
