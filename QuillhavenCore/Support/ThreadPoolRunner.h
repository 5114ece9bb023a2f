#pragma once

#include "Support/TaskRunner.h"

#include <QThreadPool>

namespace qh {

// Runs every job on a thread pool of its own. Destroying the runner waits for the jobs
// that already started; a job must therefore never wait for the GUI thread.
class ThreadPoolRunner final : public TaskRunner {
public:
    explicit ThreadPoolRunner(int maxThreads = 6);
    ~ThreadPoolRunner() override;

    void run(std::function<void()> job) override;
    // Waits until every job ran; for tests and shutdown.
    void waitForDone() { m_pool.waitForDone(); }

private:
    QThreadPool m_pool;
};

} // namespace qh
