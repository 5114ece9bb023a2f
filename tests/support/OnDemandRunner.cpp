/*
 * Queues jobs in a deque and runs them only when asked; runNext removes a job before calling it,
 * so the job may queue more.
 */
#include "support/OnDemandRunner.h"

namespace qh {

void OnDemandRunner::run(std::function<void()> job)
{
    m_jobs.push_back(std::move(job));
}

bool OnDemandRunner::runNext()
{
    if (m_jobs.empty())
        return false;
    std::function<void()> job = std::move(m_jobs.front());
    m_jobs.pop_front();
    job();
    return true;
}

int OnDemandRunner::runAll()
{
    int ran = 0;
    while (runNext())
        ++ran;
    return ran;
}

} // namespace qh
