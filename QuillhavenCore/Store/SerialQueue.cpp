/*
 * Runs queued jobs one at a time, in order, on a single worker thread. async() appends a job under
 * the mutex and wakes the worker, and run() takes jobs from the front. The destructor sets the
 * stop flag, and the worker exits only once the queue is empty. Calls on the queue's own thread
 * are refused, because a blocking call there would wait on itself.
 */
#include "Store/SerialQueue.h"

#include <QtGlobal>

namespace qh {

// m_thread is declared after the mutex, condition and deque, so all of them exist before run()
// starts on the new thread.
SerialQueue::SerialQueue()
    : m_thread([this] { run(); })
{
}

SerialQueue::~SerialQueue()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    if (m_thread.joinable())
        m_thread.join();
}

void SerialQueue::async(std::function<void()> job)
{
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    m_wake.notify_one();
}

void SerialQueue::refuseFromQueue() const
{
    if (isCurrent())
        qFatal(
            "A synchronous store operation was called from the store's own queue; it would wait on itself.");
}

void SerialQueue::run()
{
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
            // This is reached only when stopping with nothing left, so jobs queued before
            // destruction still run.
            if (m_jobs.empty())
                return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        // The job runs outside the lock, so it may call async() itself without deadlocking.
        job();
    }
}

} // namespace qh
