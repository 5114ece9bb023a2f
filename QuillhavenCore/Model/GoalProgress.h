#pragma once

#include "Model/BuildGoal.h"
#include "Model/Project.h"

#include <optional>

namespace qh {

// What the runs toward one goal in a deck have used so far, against the goal's limits.
// Every run of the goal counts whatever its status; earlier attempts a run keeps do not.
struct GoalProgress {
    qint64 attempts = 0;
    qint64 steps = 0;
    double cost = 0; // US dollars

    // The totals over the deck's runs of the goal (matched by id alone), leaving out the
    // card `excluding`. No deck: nothing used.
    static GoalProgress of(const std::optional<Project>& project, const BuildGoal& goal,
        const std::optional<QUuid>& excluding = {});

    // The first limit reached, time first, each test "at least": its message, or nothing.
    std::optional<QString> stopReason(const BuildGoal& goal, const QDateTime& now) const;

    // Steps a run counts toward the limit: its action count, else its steps other than
    // messages and plans.
    static qint64 stepsOf(const BuildRun& run);

    bool operator==(const GoalProgress&) const = default;
};

} // namespace qh
