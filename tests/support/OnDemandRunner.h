#pragma once

#include "Support/TaskRunner.h"

#include <deque>

namespace qh {

// Keeps every job until it is told to run them, on the calling thread, oldest first.
// For tests and benchmarks that decide when a model answers.
class OnDemandRunner final : public TaskRunner {
public:
    void run(std::function<void()> job) override;

    // Runs the oldest waiting job; false when none waits.
    bool runNext();
    // Runs jobs until none waits, also those the jobs queue; gives how many ran.
    int runAll();
    int waiting() const { return int(m_jobs.size()); }

private:
    std::deque<std::function<void()>> m_jobs;
};

} // namespace qh
