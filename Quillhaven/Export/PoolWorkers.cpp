/*
 * Picks a thread count and runs one shared job on that many pool threads at once, blocking until
 * each returns.
 */
#include "Export/PoolWorkers.h"

#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include <algorithm>

namespace qh {

int PoolWorkers::threadsFor(int wanted, int items)
{
    const int threads = wanted > 0 ? wanted : std::max(1, QThread::idealThreadCount());
    return std::max(1, std::min(threads, items));
}

void PoolWorkers::run(int threads, const std::function<void()>& work)
{
    QThreadPool* pool = QThreadPool::globalInstance();
    if (threads <= 1 || pool->contains(QThread::currentThread())) {
        work();
        return;
    }
    QSemaphore finished;
    for (int i = 0; i < threads; ++i)
        pool->start([&] {
            work();
            finished.release();
        });
    // Waits for one release per started task, so the referenced work stays alive until all return.
    finished.acquire(threads);
}

} // namespace qh
