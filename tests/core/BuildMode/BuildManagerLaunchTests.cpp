/*
 * Tests how the build manager turns a job into a launched agent: the text it sends, the goal
 * limits it checks before starting, the dollar budget it passes on the command line, how start
 * errors are worded and how a silent agent is handled. Each test drives a ManagerRig whose
 * launcher records every launch with its arguments and input, and whose clock moves only when a
 * test advances it, so timeouts fire exactly when a test says. sent reads the input given to one
 * launch, and withGoal puts a single goal on both the job and the stored card.
 */
#include "core/BuildMode/BuildManagerFixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace qh::test {
namespace {

class BuildManagerLaunch : public ::testing::Test {
protected:
    QTemporaryDir root;
    ManagerRig rig;

    QString site()
    {
        QDir().mkpath(root.filePath("site"));
        return root.filePath("site");
    }
    QString sent(qsizetype run = 0) const
    {
        return QString::fromUtf8(rig.launcher.runs.at(run)->command.input);
    }
    const LiveBuild* liveOf(qint64 n) { return rig.manager->live(testId(n)); }
    // Gives card n's stored and live run a goal.
    BuildManager::Job withGoal(BuildManager::Job job, const BuildLimits& limits, QDateTime startedAt = {})
    {
        const BuildGoal goal = BuildGoal::make(testId(400), { QStringLiteral("The page loads") }, limits,
            true, startedAt.isValid() ? startedAt : rig.clock.now());
        job.templateRun->goal = goal;
        rig.deck.decks[testId(9999)].cards.update(job.cardID, [&](Card& card) { card.build->goal = goal; });
        return job;
    }
};

TEST_F(BuildManagerLaunch, CanvasBudgetLeavesWhatTheRequiredTextDoesNotTake)
{
    // The three cases fit 10000 less the required text's length, with 400 as the floor: 3000
    // leaves 7000, 3001 leaves 6999, and 30000 would go below zero, so it gets 400.
    EXPECT_EQ(BuildManager::canvasBudget(QString(3000, u'a')), 7000);
    EXPECT_EQ(BuildManager::canvasBudget(QString(3001, u'a')), 6999);
    EXPECT_EQ(BuildManager::canvasBudget(QString(30000, u'a')), 400);
}

TEST_F(BuildManagerLaunch, MessageCarriesTheCanvasThenMaterialThenTheGoal)
{
    BuildManager::Job job = withGoal(buildJob(rig, 2, site()), BuildLimits(600, std::nullopt, 50, 3));
    job.templateRun->attached = QStringLiteral("MATERIAL-TEXT");
    rig.manager->enqueue(job);
    rig.settle();
    ASSERT_EQ(rig.launcher.runs.size(), 1);
    const QString message = sent();
    // A fresh launch opens with the build's title, then the canvas section.
    EXPECT_TRUE(message.startsWith(QStringLiteral("Build 2\n\n---\nFrom the person's canvas")));
    const qsizetype card = message.indexOf(QStringLiteral("Card 1"));
    const qsizetype material = message.indexOf(QStringLiteral("REQUEST MATERIAL"));
    // lastIndexOf takes the criterion's final mention, so the checks below place the goal after
    // the material.
    const qsizetype goal = message.lastIndexOf(QStringLiteral("The page loads"));
    EXPECT_GT(card, 0);
    EXPECT_LT(card, material);
    EXPECT_LT(material, goal);
    const ContextReceipt receipt = *storedCard(rig, 2).build->contextReceipt;
    // The receipt records the token budget the canvas was given and the cards it drew on; the
    // building card itself is never among them.
    EXPECT_EQ(receipt.tokenBudget, 8000);
    EXPECT_FALSE(std::any_of(receipt.dependencies.begin(), receipt.dependencies.end(),
        [](const ContextDependency& dependency) { return dependency.cardID == testId(2); }));
    EXPECT_EQ(liveOf(2)->activity, QStringLiteral("Starting Claude Code"));
}

TEST_F(BuildManagerLaunch, AResumedSessionGetsTheCanvasAfterItsMessage)
{
    BuildManager::Job job = buildJob(rig, 2, site());
    // A resumed session sends the job's own message first and the current canvas after it, unlike
    // a fresh launch.
    job.resume = QStringLiteral("session-7");
    job.message = QStringLiteral("Carry on");
    rig.manager->enqueue(job);
    rig.settle();
    EXPECT_TRUE(sent().startsWith(QStringLiteral("Carry on\n\nCurrent visible canvas:\n")));
}

TEST_F(BuildManagerLaunch, GoalLimitsRefuseBeforeAnyProcessStarts)
{
    struct Case {
        const char* name;
        AgentKind agent;
        BuildLimits limits;
        qint64 startedSecondsAgo;
        double spentElsewhere;
        QString reason;
    };
    // Every case must be refused before launch: a 60 second limit started 60 seconds ago is used
    // up at exactly the limit; Codex can't be held to a dollar limit; and 5.00 less the 4.996
    // spent elsewhere leaves 0.004, under one cent.
    const Case cases[] = {
        { "time used up", AgentKind::ClaudeCode, BuildLimits(60, std::nullopt, 50, 3), 60, 0,
            "The goal reached its time limit." },
        { "codex with dollars", AgentKind::Codex, BuildLimits(600, 5.0, 50, 3), 0, 0,
            "This agent cannot enforce a dollar limit." },
        { "under a cent", AgentKind::ClaudeCode, BuildLimits(600, 5.0, 50, 3), 0, 4.996,
            "Less than one cent remains in the goal's spending limit." },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh rig per case keeps one case's launches and cards out of the next.
        ManagerRig local;
        BuildManager::Job job = buildJob(local, 2, site());
        job.agent = c.agent;
        job.access = BuildAccess::Full;
        const BuildGoal goal = BuildGoal::make(testId(400), { QStringLiteral("ok") }, c.limits, true,
            local.clock.now().addSecs(-c.startedSecondsAgo));
        job.templateRun->goal = goal;
        // Card 3 shares the goal and carries a finished run's cost, so spending on other cards of
        // the same goal counts against its limit.
        Card other = cardAt(3, 1);
        other.build = BuildRun::make(AgentKind::ClaudeCode, site(), QStringLiteral("before"),
            BuildRun::Status::Done, local.clock.now(), std::nullopt, std::nullopt, BuildAccess::Edit);
        other.build->goal = goal;
        other.build->cost = c.spentElsewhere;
        local.deck.decks[testId(9999)].cards.insert(other.id, other);
        local.manager->enqueue(job);
        local.settle();
        // Refused means no process at all, a Stopped run, and the reason both as limitReason and
        // as the card's body.
        EXPECT_TRUE(local.launcher.runs.isEmpty());
        const Card card = storedCard(local, 2);
        EXPECT_EQ(card.build->status, BuildRun::Status::Stopped);
        EXPECT_EQ(card.build->limitReason, c.reason);
        EXPECT_EQ(card.body, c.reason);
    }
}

TEST_F(BuildManagerLaunch, TheGoalsRemainingDollarsBecomeTheLaunchBudget)
{
    BuildManager::Job job = withGoal(buildJob(rig, 2, site()), BuildLimits(600, 5.0, 50, 3));
    // Card 3 holds the same run, goal included, with 4.50 already spent.
    Card other = cardAt(3, 1);
    other.build = job.templateRun;
    other.build->cost = 4.5;
    rig.deck.decks[testId(9999)].cards.insert(other.id, other);
    rig.manager->enqueue(job);
    rig.settle();
    ASSERT_EQ(rig.launcher.runs.size(), 1);
    const QStringList arguments = rig.launcher.runs.at(0)->command.arguments;
    // 5.00 less 4.50 leaves 0.50, passed with two decimals.
    EXPECT_EQ(
        arguments.at(arguments.indexOf(QStringLiteral("--max-budget-usd")) + 1), QStringLiteral("0.50"));
}

TEST_F(BuildManagerLaunch, StartErrorsEndTheRunAsFailed)
{
    rig.launcher.refuse = BuildError::couldNotStart(QStringLiteral("no such program"));
    rig.manager->enqueue(buildJob(rig, 2, site()));
    rig.settle();
    // A failed start leaves no live build behind.
    EXPECT_EQ(liveOf(2), nullptr);
    EXPECT_EQ(storedCard(rig, 2).build->status, BuildRun::Status::Failed);

    BuildManager::Job gemini = buildJob(rig, 3, site());
    // The launcher no longer refuses, yet a Gemini job still fails without any launch and without
    // registering tools for card 3.
    gemini.agent = AgentKind::Gemini;
    rig.launcher.refuse.reset();
    rig.manager->enqueue(gemini);
    rig.settle();
    EXPECT_TRUE(rig.launcher.runs.isEmpty());
    EXPECT_EQ(storedCard(rig, 3).build->status, BuildRun::Status::Failed);
    EXPECT_FALSE(std::any_of(rig.tools.registered.begin(), rig.tools.registered.end(),
        [](const RunTools::Run& run) { return run.cardID == testId(3); }));
}

// A program gone from where it was found is told as not installed, with the set-up, and
// whoever remembered its path hears of it; a start that fails for another reason is not.
TEST_F(BuildManagerLaunch, AStartWithoutItsProgramIsWordedAsTheMissingAgent)
{
    QList<std::pair<QUuid, AgentKind>> missing;
    QObject::connect(rig.manager.get(), &BuildManager::programMissing,
        [&missing](const QUuid& projectID, AgentKind agent) {
            missing.append({ projectID, agent });
        });
    rig.launcher.refuse = BuildError::couldNotStart(QStringLiteral("No such file or directory"));
    BuildManager::Job gone = buildJob(rig, 2, site());
    // A binary path inside the site folder that doesn't exist.
    gone.binary = site() + QStringLiteral("/no-claude-here");
    rig.manager->enqueue(gone);
    rig.settle();
    const BuildRun run = *storedCard(rig, 2).build;
    EXPECT_EQ(run.status, BuildRun::Status::Failed);
    EXPECT_EQ(run.error, "Claude Code isn't installed on this computer.");
    EXPECT_EQ(run.errorHint, "Set it up again, then try again.");
    // programMissing fires once, with the job's project and agent.
    EXPECT_EQ(missing, (QList<std::pair<QUuid, AgentKind>> { { gone.projectID, AgentKind::ClaudeCode } }));

    rig.manager->enqueue(buildJob(rig, 3, site())); // its program is there
    rig.settle();
    // Same launcher error, but this job's program is there, so the plain start error is shown and
    // no signal fires.
    EXPECT_EQ(storedCard(rig, 3).build->error, "Couldn't start: No such file or directory.");
    EXPECT_EQ(missing.size(), 1);
}

TEST_F(BuildManagerLaunch, ASilentAgentIsRestartedOnceFromTheJobAsEnqueued)
{
    rig.manager->enqueue(buildJob(rig, 2, site()));
    rig.settle();
    // 89 silent seconds leave the launch alone; the 90th stops it.
    rig.clock.advance(std::chrono::seconds(89));
    EXPECT_FALSE(rig.launcher.runs.at(0)->stopped);
    rig.clock.advance(std::chrono::seconds(1));
    EXPECT_TRUE(rig.launcher.runs.at(0)->stopped);
    EXPECT_EQ(liveOf(2)->activity, QStringLiteral("Claude Code didn't start, so it's starting again"));
    // Once the stopped launch exits, the manager launches again from the job.
    rig.launcher.runs.at(0)->exit(143);
    rig.settle();
    ASSERT_EQ(rig.launcher.runs.size(), 2);
    // The canvas goes once into the message, not once per launch.
    EXPECT_EQ(sent(1), sent(0));
    EXPECT_EQ(storedCard(rig, 2).build->status, BuildRun::Status::Running);
    // The relaunch counts as the same run's second launch.
    EXPECT_EQ(liveOf(2)->run.launchCount, 2);

    // Another 90 silent seconds don't stop the relaunch: the restart happens once, and after that
    // the activity only says the agent is slow.
    rig.clock.advance(std::chrono::seconds(90));
    EXPECT_FALSE(rig.launcher.runs.at(1)->stopped);
    EXPECT_EQ(liveOf(2)->activity, QStringLiteral("Claude Code is slow to start"));
}

TEST_F(BuildManagerLaunch, AnAgentThatSpeaksIsNotRestarted)
{
    rig.manager->enqueue(buildJob(rig, 2, site()));
    rig.settle();
    // The init event counts as output, so the 90 second silence watch never stops this launch.
    rig.launcher.runs.at(0)->print(QStringLiteral(R"({"type":"system","subtype":"init","session_id":"s"})"));
    rig.settle();
    rig.clock.advance(std::chrono::seconds(90));
    EXPECT_FALSE(rig.launcher.runs.at(0)->stopped);
}

TEST_F(BuildManagerLaunch, TheGoalTimerStopsTheRunAtItsTimeLimit)
{
    // A 60 second limit that started 30 seconds ago leaves 30. The init event keeps the silence
    // watch out of it, so the stop below comes from the goal's timer.
    rig.manager->enqueue(withGoal(
        buildJob(rig, 2, site()), BuildLimits(60, std::nullopt, 50, 3), rig.clock.now().addSecs(-30)));
    rig.settle();
    rig.launcher.runs.at(0)->print(QStringLiteral(R"({"type":"system","subtype":"init","session_id":"s"})"));
    rig.settle();
    rig.clock.advance(std::chrono::seconds(30));
    EXPECT_TRUE(rig.launcher.runs.at(0)->stopped);
    rig.launcher.runs.at(0)->exit(143);
    rig.settle();
    // After the exit, the limit's reason becomes the card's body.
    EXPECT_EQ(storedCard(rig, 2).body, QStringLiteral("The goal reached its time limit."));
}

TEST_F(BuildManagerLaunch, EachLaunchHasAPrivateScratchFolderOfItsOwn)
{
    // With a tools address set, the launch gets an --mcp-config file, and that file's folder is
    // the launch's scratch folder.
    rig.tools.address = QUrl(QStringLiteral("http://127.0.0.1:9/mcp/token"));
    rig.manager->enqueue(buildJob(rig, 2, site()));
    rig.settle();
    // 90 silent seconds stop the first launch, so a second follows its exit.
    rig.clock.advance(std::chrono::seconds(90));
    const auto scratchOf = [&](qsizetype run) {
        const QStringList arguments = rig.launcher.runs.at(run)->command.arguments;
        return QFileInfo(arguments.at(arguments.indexOf(QStringLiteral("--mcp-config")) + 1)).absolutePath();
    };
    const QString first = scratchOf(0);
    EXPECT_TRUE(QFileInfo(first).fileName().startsWith(QStringLiteral("quillhaven-build-")));
    struct stat status { };
    ASSERT_EQ(::stat(QFile::encodeName(first).constData(), &status), 0);
    // Only the owner may read, write or enter the folder.
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    rig.launcher.runs.at(0)->exit(143);
    rig.settle();
    ASSERT_EQ(rig.launcher.runs.size(), 2);
    const QString second = scratchOf(1);
    EXPECT_NE(first, second);
    // A scratch folder is removed once its launch exits, and the next launch gets a new one.
    EXPECT_FALSE(QFileInfo::exists(first));
    EXPECT_TRUE(QFileInfo::exists(second));
    rig.launcher.runs.at(1)->exit(0);
    rig.settle();
    EXPECT_FALSE(QFileInfo::exists(second));
}

} // namespace
} // namespace qh::test
