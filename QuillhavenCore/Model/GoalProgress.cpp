/*
 * Totals the attempts, steps and cost of every build run in a deck whose goal id matches. It then
 * tests those totals against the goal's time, attempt, step and optional spending limits, in that
 * order.
 */
#include "Model/GoalProgress.h"

namespace qh {

GoalProgress GoalProgress::of(
    const std::optional<Project>& project, const BuildGoal& goal, const std::optional<QUuid>& excluding)
{
    GoalProgress progress;
    if (!project)
        return progress;
    for (const Card& card : project->cards) {
        if ((excluding && card.id == *excluding) || !card.build || !card.build->goal
            || card.build->goal->id != goal.id)
            continue;
        const BuildRun& run = *card.build;
        // A run without a launch count counts as one attempt, and a run without a cost counts as
        // free.
        progress.attempts += run.launchCount.value_or(1);
        progress.steps += stepsOf(run);
        progress.cost += run.cost.value_or(0);
    }
    return progress;
}

qint64 GoalProgress::stepsOf(const BuildRun& run)
{
    if (run.actionCount)
        return *run.actionCount;
    qint64 count = 0;
    for (const BuildStep& step : run.steps) {
        // Example: a run with no action count and steps message, plan, and two of other kinds
        // counts 2.
        if (step.kind != BuildStep::Kind::Message && step.kind != BuildStep::Kind::Plan)
            ++count;
    }
    return count;
}

std::optional<QString> GoalProgress::stopReason(const BuildGoal& goal, const QDateTime& now) const
{
    const BuildLimits& limits = goal.limits;
    // Milliseconds are turned into seconds, so 90500 ms compares as 90.5.
    const double elapsed = double(goal.startedAt.msecsTo(now)) / 1000.0;
    if (elapsed >= limits.timeSeconds())
        return QStringLiteral("The goal reached its time limit.");
    if (attempts >= limits.maxAttempts())
        return QStringLiteral("The goal reached its attempt limit.");
    if (steps >= limits.maxSteps())
        return QStringLiteral("The goal reached its step limit.");
    // The spending limit is optional; without one, cost never stops the goal.
    if (limits.costUSD() && cost >= *limits.costUSD())
        return QStringLiteral("The goal reached its spending limit.");
    return std::nullopt;
}

} // namespace qh
