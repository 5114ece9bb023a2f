#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <type_traits>

namespace qh {

// One worker thread that runs jobs one at a time in the order they were queued. The
// library store keeps its connection on it. sync() blocks the caller until its job has
// run; a sync() from a job already on the queue would wait on itself forever, so it is
// refused loudly instead.
class SerialQueue {
public:
    SerialQueue();
    ~SerialQueue(); // runs the jobs still queued, then stops the thread
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    void async(std::function<void()> job);

    template<class F>
    auto sync(F&& job) -> std::invoke_result_t<F&>
    {
        refuseFromQueue();
        using R = std::invoke_result_t<F&>;
        std::packaged_task<R()> task(std::forward<F>(job));
        auto result = task.get_future();
        async([&task] { task(); });
        return result.get();
    }

    bool isCurrent() const { return std::this_thread::get_id() == m_thread.get_id(); }

private:
    void refuseFromQueue() const;
    void run();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace qh
