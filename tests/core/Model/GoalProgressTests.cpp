/*
 * Tests GoalProgress: of totals attempts, steps and spending over the deck's runs that belong to
 * one goal, optionally leaving out one card. stopReason checks those totals and the elapsed time
 * against the goal's limits in a fixed order.
 */
#include "Model/GoalProgress.h"

#include "core/TestDecks.h"

#include <gtest/gtest.h>

namespace qh {
namespace {

using namespace test;

BuildGoal progressGoal(qint64 idNumber, const BuildLimits& limits = {})
{
    // Every goal here starts at testTime(0), so the time passed to stopReason is the elapsed
    // seconds.
    return BuildGoal::make(testId(idNumber), { QStringLiteral("It works") }, limits, false, testTime(0));
}

Card goalRunCard(qint64 n, const BuildGoal& goal, std::optional<qint64> launches, std::optional<double> cost,
    QList<BuildStep::Kind> steps)
{
    Card card = cardAt(n, 1);
    BuildRun run = BuildRun::make(AgentKind::Codex, QStringLiteral("/w"), QStringLiteral("go"),
        BuildRun::Status::Failed, testTime(n), std::nullopt, std::nullopt, BuildAccess::Commands);
    run.goal = goal;
    run.launchCount = launches;
    run.cost = cost;
    for (const BuildStep::Kind kind : steps) {
        BuildStep step;
        step.kind = kind;
        run.steps.append(step);
    }
    card.build = run;
    return card;
}

TEST(GoalProgress, TotalsTheRunsOfTheGoalOnly)
{
    const BuildGoal goal = progressGoal(50);
    // Same id as goal but different criteria; it still counts below, so runs match their goal by
    // id, not by the whole value.
    BuildGoal copy = goal;
    copy.acceptanceCriteria = { QStringLiteral("Different wording") };
    Card counted = goalRunCard(3, copy, std::nullopt, 0.5,
        { BuildStep::Kind::Message, BuildStep::Kind::Plan, BuildStep::Kind::Command,
            BuildStep::Kind::Command });
    Card withActions = goalRunCard(4, goal, 0, std::nullopt, { BuildStep::Kind::Command });
    withActions.build->actionCount = 7;
    const Project deck = deckOf({ cardAt(1), cardAt(2, 1), counted, withActions,
        goalRunCard(5, progressGoal(51), 3, 9.0, { BuildStep::Kind::Edit }),
        goalRunCard(6, goal, 2, 1.25, { BuildStep::Kind::Edit }) });

    // Attempts: an unset launch count counts 1, plus 0 and 2, giving 3; card 5 belongs to goal 51
    // and is left out. Steps: 2 from card 3's four steps, 7 from actionCount in place of card 4's
    // one step, and 1 from card 6. Spending: 0.5 + 0 + 1.25 = 1.75.
    EXPECT_EQ(GoalProgress::of(deck, goal), (GoalProgress { 1 + 0 + 2, 2 + 7 + 1, 1.75 }));
    // Leaving out card 6 drops its 2 attempts, 1 step and 1.25, giving {1, 9, 0.5}.
    EXPECT_EQ(GoalProgress::of(deck, goal, testId(6)), (GoalProgress { 1, 9, 0.5 }));
    // Without a deck every total is zero.
    EXPECT_EQ(GoalProgress::of(std::nullopt, goal), GoalProgress {});
}

TEST(GoalProgress, StopReasonTestsEachLimitAtLeastInOrder)
{
    // Read by the cases below as 60 seconds, 2.0 spending, 10 steps and 3 attempts.
    const BuildGoal capped = progressGoal(50, BuildLimits(60, 2.0, 10, 3));
    const BuildGoal uncapped = progressGoal(50, BuildLimits(60, std::nullopt, 10, 3));
    const struct {
        const char* name;
        const BuildGoal& goal;
        qint64 seconds;
        GoalProgress progress;
        std::optional<QString> reason;
    } cases[] = {
        { "nothing reached", capped, 59, { 2, 9, 1.99 }, std::nullopt },
        { "time first", capped, 60, { 3, 10, 2.0 }, QStringLiteral("The goal reached its time limit.") },
        { "attempts", capped, 0, { 3, 10, 2.0 }, QStringLiteral("The goal reached its attempt limit.") },
        { "steps", capped, 0, { 2, 10, 2.0 }, QStringLiteral("The goal reached its step limit.") },
        { "spending", capped, 0, { 2, 9, 2.0 }, QStringLiteral("The goal reached its spending limit.") },
        { "no dollar limit", uncapped, 0, { 2, 9, 1000.0 }, std::nullopt },
    };
    // Each limit is reached at equality, and when several are reached the first in the order time,
    // attempts, steps, spending names the reason; without a spending limit any cost passes.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.progress.stopReason(c.goal, testTime(c.seconds)), c.reason);
    }
}

} // namespace
} // namespace qh
