#pragma once

#include <QMutex>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace qh {

// Shared flag that a caller sets to ask a running operation to stop. Copies share one
// flag. Long operations poll isCancelled(); blocking waits register a callback that
// runs once, on the cancelling thread (or at once when already cancelled).
class CancellationToken {
public:
    CancellationToken();

    void cancel() const;
    bool isCancelled() const;

    // Returns an id to pass to removeCallback once the wait is over.
    quint64 onCancel(std::function<void()> callback) const;
    void removeCallback(quint64 id) const;

    // A token that is never cancelled, for callers that have nothing to cancel.
    static CancellationToken none();

private:
    struct State {
        std::atomic<bool> cancelled { false };
        QMutex mutex;
        quint64 nextId = 1;
        std::vector<std::pair<quint64, std::function<void()>>> callbacks;
    };
    std::shared_ptr<State> m_state;
};

} // namespace qh
