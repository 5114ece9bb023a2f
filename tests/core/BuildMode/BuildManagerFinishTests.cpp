/*
 * Drives BuildManager through the end of a run with the in-memory fixture. Each test enqueues a
 * job for a build card, has the fake agent print stream lines and exit, and settles the queued
 * work. It then reads the stored card and what the deck recorded. The cases are a successful
 * report, failures from exit codes or silence, stopping, recovery from a lost session, checks that
 * decide the verdict, notices for runs in another deck, and snapshots around a run. Results are
 * read only after settle has drained the runner and the event loop.
 */
#include "core/BuildMode/BuildManagerFixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include "BuildMode/BuildFailure.h"

namespace qh::test {
namespace {

// One assistant stream line holding a single Bash tool_use block. The id is filled in per call so
// a test can print several different steps.
QString commandStep(const QString& id)
{
    return QStringLiteral(
        R"({"type":"assistant","message":{"content":[{"type":"tool_use","id":"%1","name":"Bash","input":{"command":"ls"}}]}})")
        .arg(id);
}

class BuildManagerFinish : public ::testing::Test {
protected:
    QTemporaryDir root;
    ManagerRig rig;

    QString site()
    {
        QDir().mkpath(root.filePath("site"));
        return root.filePath("site");
    }
    // The i-th process the fake launcher started, counting in launch order across the whole rig.
    FakeLauncher::Run& run(qsizetype i = 0) { return *rig.launcher.runs.at(i); }
    void startCard(qint64 n) { startJob(buildJob(rig, n, site())); }
    void startJob(const BuildManager::Job& job)
    {
        rig.manager->enqueue(job);
        rig.settle();
    }
    // Ends run i with a code and error text, then settles so the manager finishes its end-of-run
    // work.
    void end(int code, const QString& errors = {}, qsizetype i = 0)
    {
        run(i).exit(code, errors);
        rig.settle();
    }
};

TEST_F(BuildManagerFinish, AReportAndExitZeroMakeADoneCard)
{
    // Card 2's deck is the open deck in this test.
    rig.deck.openDeck = testId(9999);
    startCard(2);
    // One door was added by the person and one was not. After the run, the person's "Add tests"
    // stays, the report's "add tests" is merged into it regardless of case, "Ship it" is added,
    // and "Old idea" is gone.
    rig.deck.decks[testId(9999)].cards.update(testId(2), [](Card& card) {
        Door mine = doorTo(1);
        mine.label = QStringLiteral("Add tests");
        mine.byUser = true;
        Door stale = doorTo(2);
        stale.label = QStringLiteral("Old idea");
        card.doors = { mine, stale };
    });
    run().print(claudeReport(QStringLiteral("Dark mode"), QStringLiteral("Added a toggle."),
        { QStringLiteral("Add tests"), QStringLiteral("add tests"), QStringLiteral("Ship it") },
        QStringLiteral("index.html")));
    end(0);
    const Card card = storedCard(rig, 2);
    EXPECT_EQ(card.build->status, BuildRun::Status::Done);
    EXPECT_EQ(card.title, QStringLiteral("Dark mode"));
    EXPECT_EQ(card.body, QStringLiteral("Added a toggle."));
    EXPECT_EQ(card.build->preview, QStringLiteral("index.html"));
    // Comes from total_cost_usd in claudeReport.
    EXPECT_EQ(card.build->cost, 0.25);
    QStringList labels;
    for (const Door& door : card.doors)
        labels.append(door.label);
    EXPECT_EQ(labels, (QStringList { "Add tests", "Ship it" }));
    // The job has no goal, so nothing is verified.
    EXPECT_EQ(card.build->verification, VerificationOutcome::Unverified);
    EXPECT_EQ(rig.deck.finishedCards, QList<QUuid> { testId(2) });
    EXPECT_EQ(rig.deck.attention, 1);
    EXPECT_EQ(rig.deck.lastAttention, BuildDeck::Attention::Brief);
    EXPECT_EQ(rig.manager->liveCount(), 0);
}

TEST_F(BuildManagerFinish, ExitCodesAndSilenceMakeFailedCards)
{
    struct Case {
        const char* name;
        bool report;
        int code;
        QString errors;
        QString error;
    };
    // The first row fails through its exit code even though a report was printed, and its error
    // text comes from stderr. The second row prints nothing, so the manager writes its own
    // "stopped with code 0" text. In both rows the checks are never run.
    const Case cases[] = {
        { "report, code 1", true, 1, "boom: disk full", "boom: disk full" },
        { "nothing, code 0", false, 0, "", "Claude Code stopped with code 0." },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own rig, so runs.at(0) is always this case's run.
        ManagerRig local;
        local.manager->enqueue(buildJob(local, 2, site()));
        local.settle();
        if (c.report)
            local.launcher.runs.at(0)->print(claudeReport("T", "S"));
        local.launcher.runs.at(0)->exit(c.code, c.errors);
        local.settle();
        const Card card = storedCard(local, 2);
        EXPECT_EQ(card.build->status, BuildRun::Status::Failed);
        EXPECT_EQ(card.build->error, BuildFailure::explain(c.error, AgentKind::ClaudeCode).message);
        EXPECT_EQ(card.build->verification, VerificationOutcome::NeedsAttention);
        EXPECT_EQ(local.checks.calls, 0);
    }
}

TEST_F(BuildManagerFinish, AStoppedRunCountsItsActions)
{
    for (int actions : { 1, 3 }) {
        ManagerRig local;
        local.manager->enqueue(buildJob(local, 2, site()));
        local.settle();
        for (int i = 0; i < actions; ++i)
            local.launcher.runs.at(0)->print(commandStep(QStringLiteral("t%1").arg(i)));
        local.settle();
        // The fake's stop only marks the run; the exit with 143 has to be sent separately.
        local.manager->stop(testId(2));
        local.launcher.runs.at(0)->exit(143);
        local.settle();
        const Card card = storedCard(local, 2);
        // The body counts the printed steps, with a singular for one. Every step left open is
        // marked Failed.
        EXPECT_EQ(card.body,
            actions == 1 ? QStringLiteral("Stopped after 1 step.")
                         : QStringLiteral("Stopped after 3 steps."));
        for (const BuildStep& step : card.build->steps)
            EXPECT_EQ(step.state, BuildStep::State::Failed);
    }
}

TEST_F(BuildManagerFinish, ALostSessionStartsAFreshOneFromTheJobAsEnqueued)
{
    // The resume id no longer exists. Because the job carries a fresh message, the manager starts
    // a second launch instead of failing.
    BuildManager::Job job = buildJob(rig, 2, site());
    job.resume = QStringLiteral("gone-session");
    job.message = QStringLiteral("Carry on");
    job.fresh = QStringLiteral("Start over with everything");
    startJob(job);
    end(1, QStringLiteral("No conversation found with session ID gone-session"));
    ASSERT_EQ(rig.launcher.runs.size(), 2);
    const QString second = QString::fromUtf8(run(1).command.input);
    // A new session is told the instruction with the canvas, as a first launch is.
    EXPECT_TRUE(second.startsWith(QStringLiteral("Build 2\n\n---\nFrom the person's canvas")));
    EXPECT_FALSE(second.contains(QStringLiteral("Carry on")));
    EXPECT_EQ(second.count(QStringLiteral("From the person's canvas")), 1);
    EXPECT_FALSE(run(1).command.arguments.contains(QStringLiteral("gone-session")));
    // The new run records no session it was resumed from.
    EXPECT_EQ(rig.manager->live(testId(2))->run.resumedFrom, std::nullopt);

    // Without a fresh message the run just fails.
    BuildManager::Job plain = buildJob(rig, 3, root.filePath("other"));
    QDir().mkpath(plain.folder);
    plain.resume = QStringLiteral("gone");
    startJob(plain);
    end(1, QStringLiteral("No conversation found with session ID gone"), 2);
    EXPECT_EQ(storedCard(rig, 3).build->status, BuildRun::Status::Failed);
}

TEST_F(BuildManagerFinish, ChecksDecideTheVerdictAndAStopWhileCheckingEndsStopped)
{
    BuildManager::Job job = buildJob(rig, 2, site());
    // A goal with one criterion, and a deck goal with the same id. The fake checks report that
    // criterion as passing, so the card comes out Verified and the deck's goal is Completed with
    // card 2 recorded.
    job.templateRun->goal = BuildGoal::make(testId(400), { QStringLiteral("Tests pass") },
        BuildLimits(600, std::nullopt, 50, 3), false, rig.clock.now());
    Project& deck = rig.deck.decks[testId(9999)];
    deck.goal = HarnessGoal {};
    deck.goal->id = testId(400);
    rig.checks.results = { BuildCheck { "Tests", true, std::nullopt, QList<QString> { "Tests pass" } } };
    startJob(job);
    run().print(claudeReport("T", "S"));
    end(0);
    EXPECT_EQ(storedCard(rig, 2).build->verification, VerificationOutcome::Verified);
    EXPECT_EQ(rig.deck.decks[testId(9999)].goal->status, HarnessGoal::Status::Completed);
    EXPECT_EQ(rig.deck.decks[testId(9999)].goal->runCardIDs, QList<QUuid> { testId(2) });

    // Held checks leave run 1 waiting in its checking phase. Stopping it cancels the checks, and
    // the empty answer that arrives later ends the card as Stopped, not Failed.
    rig.checks.hold = true;
    BuildManager::Job second = buildJob(rig, 3, site());
    startJob(second);
    run(1).print(claudeReport("T", "S"));
    end(0, {}, 1);
    EXPECT_EQ(rig.manager->live(testId(3))->activity, QStringLiteral("Checking its work"));
    EXPECT_FALSE(rig.checks.cancelled());
    rig.manager->stop(testId(3));
    EXPECT_TRUE(rig.checks.cancelled());
    rig.checks.answer({});
    rig.settle();
    EXPECT_EQ(storedCard(rig, 3).build->status, BuildRun::Status::Stopped);
}

TEST_F(BuildManagerFinish, ARunInAnotherDeckIsAnnouncedWithItsDeckName)
{
    // The open deck is a different one, so finishing a run in deck 9999 raises a notice that names
    // its deck.
    rig.deck.openDeck = testId(1234);
    BuildManager::Job job = buildJob(rig, 2, site());
    job.deckName = QStringLiteral("Garden");
    startJob(job);
    run().print(claudeReport("Add a dark mode", "S"));
    end(0);
    EXPECT_EQ(rig.deck.notices, QStringList { "Built “Add a dark mode” in Garden" });

    BuildManager::Job stopped = buildJob(rig, 3, site());
    startJob(stopped);
    rig.manager->stop(testId(3));
    end(143, {}, 1);
    // A stopped run adds no notice.
    EXPECT_EQ(rig.deck.notices.size(), 1);
}

TEST_F(BuildManagerFinish, SnapshotsAroundARunListItsChanges)
{
    // Skips when git is not on the path. The rig gets a snapshot store in its own temporary
    // folder.
    QH_NEEDS_PROGRAM(!QStandardPaths::findExecutable(QStringLiteral("git")).isEmpty(), "git");
    QTemporaryDir store;
    ManagerRig local(std::make_shared<Snapshots>(store.path()));
    const QString folder = site();
    QFile seed(folder + "/index.html");
    ASSERT_TRUE(seed.open(QIODevice::WriteOnly));
    seed.write("<p>old</p>\n");
    seed.close();
    local.manager->enqueue(buildJob(local, 2, folder));
    local.settle();
    QFile page(folder + "/index.html");
    // The page is rewritten after the run has started, so the snapshots taken before and after it
    // differ in exactly that one file.
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.write("<p>new</p>\n");
    page.close();
    local.launcher.runs.at(0)->print(claudeReport("T", "S"));
    local.launcher.runs.at(0)->exit(0);
    local.settle();
    const BuildRun run = *storedCard(local, 2).build;
    ASSERT_TRUE(run.before && run.after);
    ASSERT_EQ(run.changes.size(), 1);
    EXPECT_EQ(run.changes.first().path, QStringLiteral("index.html"));
}

} // namespace
} // namespace qh::test
