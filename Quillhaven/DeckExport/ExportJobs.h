#pragma once

#include "Support/CancellationToken.h"

#include <functional>

namespace qh {

// The long exports still running (the film, the picture): each runs on a worker of its
// own with its stop token kept here, so that quitting can stop them all and wait until
// their temporary files are gone.
class ExportJobs {
public:
    // Runs `job` on a worker; `token` is stopped by stopAll() while the job runs.
    static void start(const CancellationToken& token, std::function<void()> job);
    // Stops every export still running and waits for them.
    static void stopAll();
};

} // namespace qh
