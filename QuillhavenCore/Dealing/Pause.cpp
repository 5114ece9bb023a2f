/*
 * Blocks the calling thread for a duration unless the token is cancelled first. A callback
 * registered on the token sets a flag and wakes the waiter, and it is removed again once the wait
 * ends.
 */
#include "Dealing/Pause.h"

#include <condition_variable>
#include <memory>
#include <mutex>

namespace qh {

bool pauseFor(std::chrono::nanoseconds duration, const CancellationToken& token)
{
    if (token.isCancelled())
        return false;
    // A zero or negative duration returns at once without registering anything.
    if (duration <= std::chrono::nanoseconds::zero())
        return true;
    struct Wake {
        std::mutex mutex;
        std::condition_variable condition;
        bool cancelled = false;
    };
    auto wake = std::make_shared<Wake>();
    // The lambda holds its own shared_ptr, so Wake stays alive for as long as the token keeps the
    // callback.
    const quint64 callback = token.onCancel([wake] {
        std::lock_guard lock(wake->mutex);
        wake->cancelled = true;
        wake->condition.notify_all();
    });
    bool cancelled = false;
    {
        std::unique_lock lock(wake->mutex);
        // The predicate covers spurious wakeups and a cancel that lands before the wait begins.
        cancelled = wake->condition.wait_for(lock, duration, [&] { return wake->cancelled; });
    }
    token.removeCallback(callback);
    return !cancelled;
}

} // namespace qh
