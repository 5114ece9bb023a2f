#pragma once

#include <functional>

namespace qh {

// Runs the model work of the session's dealing actions away from the GUI thread. A job
// never touches the session itself: it posts what it found back to the GUI thread. The
// program runs jobs on a thread pool (ThreadPoolRunner); tests and benchmarks run them
// when they choose (OnDemandRunner).
class TaskRunner {
public:
    virtual ~TaskRunner() = default;

    // Runs `job` once, later; never on the caller's stack.
    virtual void run(std::function<void()> job) = 0;
};

} // namespace qh
