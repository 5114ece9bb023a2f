#pragma once

#include <functional>

// Work shared out over the global thread pool by a job that is already off the GUI thread:
// the picture's bands and its PNG's strips.
namespace qh::PoolWorkers {

// `wanted` threads, or one a core when it is 0 or less, and never more than `items`.
int threadsFor(int wanted, int items);

// Runs `work` on `threads` of the pool's threads at once and returns when every one has
// returned. On one of the pool's own threads, or for a single thread, it runs here instead:
// a pool thread waiting on its pool could wait for ever.
void run(int threads, const std::function<void()>& work);

} // namespace qh::PoolWorkers
