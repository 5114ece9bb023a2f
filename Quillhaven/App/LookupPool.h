#pragma once

class QThreadPool;

namespace qh {
class TaskRunner;
}

namespace qh::LookupPool {

// The threads for work that waits on something outside the program: finding an agent
// program, asking it for its models, a connection check, a model catalog fetch. Such work
// can sit for seconds, so it stays out of Qt's global pool: Qt scales and converts images
// there and the GUI thread waits for those pieces, so a global pool filled with waiting
// lookups would stall painting. Lives as long as the application.
QThreadPool* instance();

// The same threads as a task runner, for `runFor`.
TaskRunner& runner();

} // namespace qh::LookupPool
