#pragma once

#include "Support/SessionClock.h"

#include <QDateTime>
#include <QHash>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

namespace qh {

// The one timer behind every waiting line on the table. A line counts whole seconds from
// its slot's creation, so it needs redrawing exactly when that count turns over; the timer
// sleeps until the earliest such moment among the lines it keeps, redraws the lines that
// turned and sleeps again. Lines of slots made together turn together and share a wake;
// with no lines it sets no wait at all. It waits on the session's clock.
class WaitLineTimer {
public:
    explicit WaitLineTimer(SessionClock& clock);

    WaitLineTimer(const WaitLineTimer&) = delete;
    WaitLineTimer& operator=(const WaitLineTimer&) = delete;

    // Keeps a line counting from `createdAt`; `redraw` runs each time its count turns
    // over. Showing an id again replaces what was kept for it.
    void show(const QUuid& id, const QDateTime& createdAt, std::function<void()> redraw);
    void hide(const QUuid& id);

    qsizetype lineCount() const { return m_lines.size(); }
    // When the timer wakes next; none while it keeps no line.
    std::optional<QDateTime> nextWake() const;

    // The first moment after `now` at which the whole seconds counted from `createdAt`
    // change. A count that starts in the future reads 0 until a second past `createdAt`.
    static QDateTime nextTurn(const QDateTime& createdAt, const QDateTime& now);

private:
    struct Line {
        QDateTime createdAt;
        QDateTime due;
        std::function<void()> redraw;
    };

    void wake();
    void sleep();

    SessionClock& m_clock;
    QHash<QUuid, Line> m_lines;
    std::unique_ptr<SessionClock::Wait> m_wait;
    QDateTime m_waitDue;
};

} // namespace qh
