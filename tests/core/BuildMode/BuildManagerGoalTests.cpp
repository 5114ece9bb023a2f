/*
 * Tests what the build manager does when a run that serves a goal ends. The rig's check results,
 * the spending in the agent's final report and the goal's limits decide whether a follow-up card
 * is dealt under the run, and what it carries. The fixture puts one goal on card 2 and on its
 * deck. runToEnd drives one launch from enqueue to a clean exit, and followUp finds whatever card
 * was dealt under card 2.
 */
#include "core/BuildMode/BuildManagerFixture.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>

namespace qh::test {
namespace {

class BuildManagerGoal : public ::testing::Test {
protected:
    QTemporaryDir root;
    ManagerRig rig;

    // Card 2 runs toward a goal that goes on until verified; the deck holds the goal.
    BuildManager::Job goalJob(const BuildLimits& limits)
    {
        // The run needs a folder that exists; the temporary directory and everything in it go away
        // with the fixture.
        QDir().mkpath(root.filePath("site"));
        BuildManager::Job job = buildJob(rig, 2, root.filePath("site"));
        // Uses id 400, the same id as the deck's goal set below, and starts the goal's clock at
        // the rig's current time.
        job.templateRun->goal = BuildGoal::make(
            testId(400), { QStringLiteral("The page loads") }, limits, true, rig.clock.now());
        Project& deck = rig.deck.decks[testId(9999)];
        deck.goal = HarnessGoal {};
        deck.goal->id = testId(400);
        // The stored card gets the same run, goal included, so what the manager reads back from
        // the deck agrees with the job.
        deck.cards.update(job.cardID, [&](Card& card) { card.build = job.templateRun; });
        return job;
    }
    // Drives the launch numbered run through to exit 0. A nullopt cost cuts the cost field out of
    // the report, so the launch reports no spending; any other value replaces the 0.25 in the
    // report text.
    void runToEnd(const BuildManager::Job& job, std::optional<double> cost = 0.25, qsizetype run = 0)
    {
        rig.manager->enqueue(job);
        rig.settle();
        QString report = claudeReport("T", "S");
        if (!cost)
            report.replace(QStringLiteral(",\"total_cost_usd\":0.25"), QString());
        else
            report.replace(QStringLiteral("0.25"), QString::number(*cost));
        // The report reaches the manager as the agent's output before the exit, so the run ends
        // with a report in hand.
        rig.launcher.runs.at(run)->print(report);
        rig.launcher.runs.at(run)->exit(0);
        rig.settle();
    }
    std::optional<Card> followUp()
    {
        // A follow-up is a card in deck 9999 whose parent is card 2, other than card 2 itself; the
        // first one found is returned.
        for (const Card& card : rig.deck.decks.value(testId(9999)).cards)
            if (card.parentID == testId(2) && card.id != testId(2))
                return card;
        return std::nullopt;
    }
};

TEST_F(BuildManagerGoal, FailedChecksDealARepairAttemptUnderTheRun)
{
    // Both checks fail, and the second gives no detail, which the attached text below words as
    // "failed".
    rig.checks.results = { BuildCheck { "Tests", false, QStringLiteral("2 failing"), std::nullopt },
        BuildCheck { "Lint", false, std::nullopt, std::nullopt } };
    const BuildManager::Job job = goalJob(BuildLimits(600, 2.0, 50, 3));
    // Read before the run ends, so the follow-up must take the deck's next serial as it stood at
    // that point.
    const qint64 serial = rig.deck.decks.value(testId(9999)).nextSerial;
    runToEnd(job, 1.234);
    const std::optional<Card> next = followUp();
    ASSERT_TRUE(next);
    EXPECT_EQ(next->title, QStringLiteral("Fix the failed checks"));
    EXPECT_EQ(next->serial, serial);
    // The follow-up sits one level deeper than the run it repairs.
    EXPECT_EQ(next->depth, storedCard(rig, 2).depth + 1);
    EXPECT_EQ(next->build->attached, QStringLiteral("Tests: 2 failing\nLint: failed"));
    const Card parent = storedCard(rig, 2);
    // The parent gets exactly one door, labelled with the follow-up's title and leading to it.
    ASSERT_EQ(parent.doors.size(), 1);
    EXPECT_EQ(parent.doors.first().label, next->title);
    EXPECT_EQ(parent.doors.first().targetID, next->id);
    EXPECT_EQ(rig.deck.decks.value(testId(9999)).goal->status, HarnessGoal::Status::Running);
    // The follow-up is queued like any job and starts with the goal's remaining dollars.
    ASSERT_EQ(rig.launcher.runs.size(), 2);
    const QStringList arguments = rig.launcher.runs.at(1)->command.arguments;
    // 2.00 less the 1.234 spent leaves 0.766, which is passed as 0.76: the remainder is cut to
    // whole cents, not rounded up.
    EXPECT_EQ(
        arguments.at(arguments.indexOf(QStringLiteral("--max-budget-usd")) + 1), QStringLiteral("0.76"));
}

TEST_F(BuildManagerGoal, TheFollowUpsContextIsCompiledOnTheTaskRunner)
{
    // One failing check, so the goal goes on after this run.
    rig.checks.results = { BuildCheck { "Tests", false, std::nullopt, std::nullopt } };
    const BuildManager::Job job = goalJob(BuildLimits(600, std::nullopt, 50, 3));
    rig.manager->enqueue(job);
    rig.settle();
    // No settle between the report and the exit, so the loop below decides when each runner job
    // goes.
    rig.launcher.runs.at(0)->print(claudeReport("T", "S"));
    rig.launcher.runs.at(0)->exit(0);
    // One job of the runner at a time, until the run is completed.
    const auto completed = [this] { return storedCard(rig, 2).build->status == BuildRun::Status::Done; };
    // Up to 100 rounds: deliver queued events, then run one runner job only while the run is still
    // not Done, so the loop ends right after the job that completes it.
    for (int step = 0; step < 100 && !completed(); ++step) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents();
        if (!completed())
            rig.runner.runNext();
    }
    ASSERT_TRUE(completed());
    // The goal goes on, but its context waits for the runner: nothing is dealt yet.
    EXPECT_FALSE(followUp());
    EXPECT_GE(rig.runner.waiting(), 1);
    // Draining the runner compiles the context, deals the follow-up and starts its launch.
    rig.settle();
    const std::optional<Card> next = followUp();
    ASSERT_TRUE(next);
    ASSERT_TRUE(next->build);
    EXPECT_TRUE(next->build->contextReceipt);
    EXPECT_EQ(rig.launcher.runs.size(), 2);
}

TEST_F(BuildManagerGoal, PassingChecksThatMissACriterionAskToCheckTheConditions)
{
    // The only check passes, yet the goal stays open, so the follow-up asks for the conditions to
    // be checked and carries no check output.
    rig.checks.results = { BuildCheck { "Tests", true, std::nullopt, std::nullopt } };
    runToEnd(goalJob(BuildLimits(600, std::nullopt, 50, 3)));
    const std::optional<Card> next = followUp();
    ASSERT_TRUE(next);
    EXPECT_EQ(next->title, QStringLiteral("Check acceptance conditions"));
    EXPECT_FALSE(next->build->attached);
}

TEST_F(BuildManagerGoal, LimitsAndUnreportedSpendingEndTheGoalWithAReason)
{
    // An attempt limit of 1 is used up by this first run, so nothing is dealt, and the reason is
    // kept both as limitReason and in the run's notes.
    runToEnd(goalJob(BuildLimits(600, std::nullopt, 50, 1)));
    EXPECT_FALSE(followUp());
    EXPECT_EQ(storedCard(rig, 2).build->limitReason, QStringLiteral("The goal reached its attempt limit."));
    EXPECT_TRUE(
        storedCard(rig, 2).build->notes.contains(QStringLiteral("The goal reached its attempt limit.")));
}

TEST_F(BuildManagerGoal, ADollarGoalWithoutReportedCostStops)
{
    // A 2.0 dollar limit with no cost in the report: what the launch spent is unknown, so what
    // remains can't be worked out.
    runToEnd(goalJob(BuildLimits(600, 2.0, 50, 3)), std::nullopt);
    EXPECT_FALSE(followUp());
    EXPECT_EQ(storedCard(rig, 2).build->limitReason,
        QStringLiteral("This launch did not report its spending, so the dollar-bounded goal cannot continue "
                       "automatically."));
}

TEST_F(BuildManagerGoal, AFailedSaveStartsNoAgent)
{
    rig.checks.results = { BuildCheck { "Tests", false, std::nullopt, std::nullopt } };
    const BuildManager::Job job = goalJob(BuildLimits(600, std::nullopt, 50, 3));
    rig.manager->enqueue(job);
    rig.settle();
    rig.launcher.runs.at(0)->print(claudeReport("T", "S"));
    // Saves fail from here on, after the report but before the exit, so the repair card dealt at
    // the end can't be stored.
    rig.deck.failSaves = QStringLiteral("The disk is full.");
    rig.launcher.runs.at(0)->exit(0);
    rig.settle();
    EXPECT_FALSE(followUp());
    // Still only the first launch: no agent starts for a card that wasn't saved, and the store's
    // own message follows the reason.
    EXPECT_EQ(rig.launcher.runs.size(), 1);
    EXPECT_EQ(storedCard(rig, 2).build->limitReason,
        QStringLiteral("The repair attempt could not be saved, so no agent was started. The disk is full."));
}

} // namespace
} // namespace qh::test
