#pragma once

#include "Support/SessionClock.h"

#include <QDateTime>
#include <QObject>
#include <QSet>

#include <functional>
#include <memory>

namespace qh {

// The one second hand every build clock on screen follows: while at least one clock is
// shown it ticks once a second on the session clock, and it rests while none is. A
// clock joins with its widget and leaves when it stops showing time or its widget goes,
// so fifty rows cost one wait, never fifty timers. GUI thread only.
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

    static constexpr int intervalMs = 1000;

Q_SIGNALS:
    void ticked();

private:
    void arm();

    SessionClock& m_clock;
    QSet<QObject*> m_clocks;
    std::unique_ptr<SessionClock::Wait> m_wait;
};

} // namespace qh
