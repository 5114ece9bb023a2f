#pragma once

#include <ctime>

namespace qh::bench {

// The processor time this thread has used, in seconds: work on other cores and waits do not
// count, so a ratio of two timings holds on a busy machine.
inline double threadSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

} // namespace qh::bench
