/*
 * Runs library work on a single-thread pool, counts work that is outstanding so workDone is
 * emitted when it reaches zero, and stop cancels queued jobs and waits for the running one.
 */
#include "App/LibraryJobs.h"

#include "Store/ProjectStore.h"

namespace qh {

LibraryJobs::LibraryJobs(QObject* parent)
    : QObject(parent)
{
    m_pool.setMaxThreadCount(1);
}

LibraryJobs::~LibraryJobs()
{
    stop();
}

void LibraryJobs::release(const std::function<void()>& then)
{
    --m_working;
    if (then)
        then();
    if (m_working == 0)
        Q_EMIT workDone();
}

void LibraryJobs::stop()
{
    m_stopping.cancel();
    m_pool.clear();
    m_pool.waitForDone();
}

} // namespace qh
