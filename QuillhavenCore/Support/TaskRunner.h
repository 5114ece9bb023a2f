#pragma once

#include "Support/TaskHandle.h"
#include "Support/TaskMailbox.h"

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

class QObject;

namespace qh {

// Runs work away from the GUI thread: model calls, the store, files, git, child
// processes. A job never touches GUI objects itself; `runFor` brings its answer back.
// The program runs jobs on a thread pool (ThreadPoolRunner); tests and benchmarks run
// them when they choose (OnDemandRunner).
class TaskRunner {
public:
    virtual ~TaskRunner() = default;

    // Runs `job` once, later; never on the caller's stack.
    virtual void run(std::function<void()> job) = 0;

    // The one way back: runs `work` here, then `deliver` with its result on `context`'s
    // thread, only while `context` lives and the handle hasn't been cancelled. `work`
    // may take the task's token to stop early; a `work` that returns nothing is followed
    // by a `deliver` that takes nothing. Cancelling, or the context's end, drops the
    // answer; the work itself is not interrupted unless it reads the token. The result,
    // `work` and `deliver` may be move-only.
    template<typename Work, typename Deliver>
    TaskHandle runFor(QObject* context, Work work, Deliver deliver);

private:
    // `run` takes a copyable job; a move-only one is held where copies can share it.
    template<typename Job>
    static std::function<void()> asJob(Job job)
    {
        if constexpr (std::is_copy_constructible_v<Job>)
            return job;
        else
            return [held = std::make_shared<Job>(std::move(job))] { (*held)(); };
    }
};

template<typename Work, typename Deliver>
TaskHandle TaskRunner::runFor(QObject* context, Work work, Deliver deliver)
{
    const TaskHandle handle;
    const CancellationToken token = handle.token();
    auto box = std::make_shared<const TaskMailbox>(context, token);
    run(asJob([box, token, work = std::move(work), deliver = std::move(deliver)]() mutable {
        if (token.isCancelled())
            return;
        const auto perform = [&]() -> decltype(auto) {
            if constexpr (std::is_invocable_v<Work&, const CancellationToken&>)
                return work(token);
            else
                return work();
        };
        using Result = decltype(perform());
        if constexpr (std::is_void_v<Result>) {
            perform();
            box->post([token, deliver = std::move(deliver)]() mutable {
                if (!token.isCancelled())
                    deliver();
            });
        } else {
            std::decay_t<Result> result = perform();
            box->post([token, deliver = std::move(deliver), result = std::move(result)]() mutable {
                if (!token.isCancelled())
                    deliver(std::move(result));
            });
        }
    }));
    return handle;
}

} // namespace qh
