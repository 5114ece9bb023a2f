#pragma once

#include "BuildMode/BuildRules.h"
#include "BuildMode/RunChecks.h"
#include "Support/SessionClock.h"
#include "Support/TaskRunner.h"

#include <chrono>

namespace qh {

// The acceptance commands of a run's folder, run one after another as shell processes
// on a worker; the time limits and the watch for a stop run on the GUI thread's clock.
// An edit-only run runs only the commands the folder's saved rules cover.
class CommandChecks final : public RunChecks {
public:
    static constexpr std::chrono::seconds commandLimit { 150 };
    static constexpr qsizetype keptLines = 200;
    static constexpr qsizetype excerptLines = 14;

    CommandChecks(const BuildRules* rules, SessionClock& clock, TaskRunner& runner)
        : m_rules(rules)
        , m_clock(clock)
        , m_runner(runner)
    {
    }

    void run(const BuildRun& run, std::function<bool()> cancelled,
        std::function<void(QList<BuildCheck>)> done) override;

private:
    const BuildRules* m_rules;
    SessionClock& m_clock;
    TaskRunner& m_runner;
};

} // namespace qh
