#pragma once

#include "Model/BuildCheck.h"
#include "Model/BuildRun.h"

#include <QList>

#include <functional>

namespace qh {

// Runs a finished run's acceptance checks in its folder, in order, and hands back one
// result per check (an empty list when the folder has none). `cancelled` is asked on
// the GUI thread between checks; `done` comes once, on the GUI thread.
class RunChecks {
public:
    virtual ~RunChecks() = default;

    virtual void run(
        const BuildRun& run, std::function<bool()> cancelled, std::function<void(QList<BuildCheck>)> done)
        = 0;
};

} // namespace qh
