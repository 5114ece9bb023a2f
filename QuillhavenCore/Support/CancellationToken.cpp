/*
 * The state is shared through a shared_ptr, so every copy sees the same flag and callback list.
 * The flag is atomic, so isCancelled() can poll without locking. The mutex orders registration
 * against cancellation, so each callback runs exactly once: either in cancel(), or at once in
 * onCancel() when the token is already cancelled.
 */
#include "Support/CancellationToken.h"

#include <QMutexLocker>

namespace qh {

CancellationToken::CancellationToken()
    : m_state(std::make_shared<State>())
{
}

void CancellationToken::cancel() const
{
    std::vector<std::pair<quint64, std::function<void()>>> callbacks;
    {
        QMutexLocker lock(&m_state->mutex);
        // exchange() makes a second cancel() return at once, without running the callbacks again.
        if (m_state->cancelled.exchange(true))
            return;
        // Callbacks are moved out and then run after the lock is released, so a callback may call
        // removeCallback() or onCancel() without deadlocking.
        callbacks.swap(m_state->callbacks);
    }
    for (auto& [id, callback] : callbacks)
        callback();
}

bool CancellationToken::isCancelled() const
{
    return m_state->cancelled.load(std::memory_order_acquire);
}

quint64 CancellationToken::onCancel(std::function<void()> callback) const
{
    {
        QMutexLocker lock(&m_state->mutex);
        if (!m_state->cancelled.load()) {
            const quint64 id = m_state->nextId++;
            m_state->callbacks.emplace_back(id, std::move(callback));
            return id;
        }
    }
    // The token is already cancelled, so the callback runs now on this thread. The id 0 matches no
    // entry, because ids start at 1.
    callback();
    return 0;
}

void CancellationToken::removeCallback(quint64 id) const
{
    QMutexLocker lock(&m_state->mutex);
    std::erase_if(m_state->callbacks, [id](const auto& entry) { return entry.first == id; });
}

CancellationToken CancellationToken::none()
{
    return CancellationToken();
}

} // namespace qh
