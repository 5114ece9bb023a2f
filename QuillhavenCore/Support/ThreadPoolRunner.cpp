/*
 * Wraps a private QThreadPool; destruction drops queued jobs that have not started, then waits for
 * running ones.
 */
#include "Support/ThreadPoolRunner.h"

namespace qh {

ThreadPoolRunner::ThreadPoolRunner(int maxThreads)
{
    m_pool.setMaxThreadCount(maxThreads);
}

ThreadPoolRunner::~ThreadPoolRunner()
{
    m_pool.clear();
    m_pool.waitForDone();
}

void ThreadPoolRunner::run(std::function<void()> job)
{
    m_pool.start(std::move(job));
}

} // namespace qh
