/*
 * Tests how the build manager queues jobs. A job whose folder overlaps a running one waits its
 * turn and names the run it waits on, while others start at once; stopping, withdrawing and
 * quitting each change what stays queued or starts. enqueue settles whether a job runs or waits
 * straight away, so several checks come before settle, and settle lets the launch go through.
 * folder makes a directory under the temporary root; liveOf dereferences the live build, so it is
 * used only on cards that are live.
 */
#include "core/BuildMode/BuildManagerFixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace qh::test {
namespace {

class BuildManagerQueue : public ::testing::Test {
protected:
    QTemporaryDir root;
    ManagerRig rig;

    QString folder(const QString& name)
    {
        const QString path = root.filePath(name);
        QDir().mkpath(path);
        return path;
    }
    const LiveBuild& liveOf(qint64 n) { return *rig.manager->live(testId(n)); }
};

TEST_F(BuildManagerQueue, RunsInOverlappingFoldersTakeTurnsAndOthersStartAtOnce)
{
    const QString site = folder("site");
    const QString nested = folder("site/docs");
    const QString sibling = folder("other");
    // The link leads to site, so a run through it works on site's files.
    QFile::link(site, root.filePath("link"));
    struct Case {
        const char* name;
        QString folder;
        bool waits;
    };
    // Nested and linked folders overlap site, and / contains every folder; only the sibling shares
    // nothing with it.
    const Case cases[] = {
        { "same", site, true },
        { "nested", nested, true },
        { "linked", root.filePath("link"), true },
        { "root", QStringLiteral("/"), true },
        { "sibling", sibling, false },
    };
    // Card ids from 11 up, never clashing with card 2.
    qint64 n = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ManagerRig local;
        local.manager->enqueue(
            buildJob(local, 2, site, QStringLiteral("Add a dark mode to the whole site please now")));
        local.manager->enqueue(buildJob(local, ++n, c.folder));
        const LiveBuild& second = *local.manager->live(testId(n));
        // Checked before any settle, since enqueue decides at once.
        EXPECT_EQ(second.run.status, c.waits ? BuildRun::Status::Queued : BuildRun::Status::Running);
        if (c.waits) {
            EXPECT_EQ(second.waitingOn, testId(2));
            // The waiting text names the blocker by its title cut short, as shown here.
            EXPECT_EQ(second.activity,
                QStringLiteral("Waiting for “Add a dark mode to the whole site” to finish. Runs in the same "
                               "folder take turns, so they never change the same files at once"));
        }
    }
}

TEST_F(BuildManagerQueue, ThreeJobsInOneFolderStartInArrivalOrderNamingTheNewBlocker)
{
    const QString site = folder("site");
    // Three jobs in site arrive in this order, so card 2 runs and 3 and 4 wait.
    for (qint64 n : { 2, 3, 4 })
        rig.manager->enqueue(buildJob(rig, n, site));
    // A job in an unrelated folder runs at once despite the queue.
    rig.manager->enqueue(buildJob(rig, 5, folder("elsewhere")));
    EXPECT_EQ(liveOf(5).run.status, BuildRun::Status::Running);
    rig.settle();
    // Two launches: card 2 and card 5.
    ASSERT_EQ(rig.launcher.runs.size(), 2);

    // Card 2 exits without printing a report and ends Failed; card 3 then starts.
    rig.launcher.runs.at(0)->exit(0);
    rig.settle();
    EXPECT_EQ(rig.manager->live(testId(2)), nullptr);
    EXPECT_EQ(liveOf(3).run.status, BuildRun::Status::Running);
    // Card 4 now waits on card 3 and names it by its title.
    EXPECT_EQ(liveOf(4).waitingOn, testId(3));
    EXPECT_TRUE(liveOf(4).activity->startsWith(QStringLiteral("Waiting for “Build 3”")));
    EXPECT_EQ(storedCard(rig, 2).build->status, BuildRun::Status::Failed);
    EXPECT_EQ(storedCard(rig, 3).build->status, BuildRun::Status::Running);
}

TEST_F(BuildManagerQueue, SameCardTwiceKeepsOneLiveBuild)
{
    const BuildManager::Job job = buildJob(rig, 2, folder("site"));
    rig.manager->enqueue(job);
    // The same card enqueued twice keeps one live build and one launch.
    rig.manager->enqueue(job);
    rig.settle();
    EXPECT_EQ(rig.manager->liveCount(), 1);
    EXPECT_EQ(rig.launcher.runs.size(), 1);
}

TEST_F(BuildManagerQueue, StoppingAQueuedBuildCompletesItUnstarted)
{
    const QString site = folder("site");
    rig.manager->enqueue(buildJob(rig, 2, site));
    rig.manager->enqueue(buildJob(rig, 3, site));
    // Stopped before any settle while still queued behind card 2.
    rig.manager->stop(testId(3));
    EXPECT_EQ(rig.manager->live(testId(3)), nullptr);
    EXPECT_EQ(storedCard(rig, 3).build->status, BuildRun::Status::Stopped);
    EXPECT_EQ(storedCard(rig, 3).body, QStringLiteral("Stopped before it started."));
    // It never started, so it had no tools to unregister.
    EXPECT_TRUE(rig.tools.unregistered.isEmpty());
    rig.settle();
    EXPECT_EQ(rig.launcher.runs.size(), 1);
}

// A stored deck answers later: the run is looked up again once its deck is read.
TEST_F(BuildManagerQueue, ARunWhoseDeckIsReadLateStartsThenOrNotAtAllWhenStoppedMeanwhile)
{
    // Deck reads are held until answerReads, so neither run can start yet.
    rig.deck.laterReads = true;
    rig.manager->enqueue(buildJob(rig, 2, folder("one")));
    rig.manager->enqueue(buildJob(rig, 3, folder("two")));
    rig.settle();
    ASSERT_EQ(rig.deck.heldReads.size(), 2);
    EXPECT_TRUE(rig.launcher.runs.isEmpty());

    // Card 3 is stopped while its read is pending; once reads are answered only card 2 launches,
    // in folder one, with its brief stored.
    rig.manager->stop(testId(3));
    rig.deck.answerReads();
    rig.settle();
    ASSERT_EQ(rig.launcher.runs.size(), 1);
    EXPECT_EQ(rig.launcher.runs.first()->folder, folder("one"));
    EXPECT_FALSE(storedCard(rig, 2).build->brief.value_or(QString()).isEmpty());
    EXPECT_EQ(rig.manager->live(testId(3)), nullptr);
    EXPECT_EQ(storedCard(rig, 3).build->status, BuildRun::Status::Stopped);
}

TEST_F(BuildManagerQueue, StoppingARunningBuildWaitsForItsExit)
{
    rig.manager->enqueue(buildJob(rig, 2, folder("site")));
    rig.settle();
    rig.manager->stop(testId(2));
    // Stop asks the process to stop and unregisters its tools at once, but the build stays live,
    // reading Stopping, until the process exits.
    EXPECT_EQ(liveOf(2).activity, QStringLiteral("Stopping"));
    EXPECT_TRUE(rig.launcher.runs.at(0)->stopped);
    EXPECT_EQ(rig.tools.unregistered, QList<QUuid> { testId(2) });
    rig.launcher.runs.at(0)->exit(143);
    rig.settle();
    EXPECT_EQ(rig.manager->live(testId(2)), nullptr);
    EXPECT_EQ(storedCard(rig, 2).build->status, BuildRun::Status::Stopped);
    EXPECT_EQ(storedCard(rig, 2).body, QStringLiteral("Stopped before it changed anything."));
}

TEST_F(BuildManagerQueue, StopDuringTheBeforeSnapshotEndsWithoutLaunching)
{
    rig.manager->enqueue(buildJob(rig, 2, folder("site")));
    // Stopped before settle, while the before snapshot is still being taken, so no launch follows.
    rig.manager->stop(testId(2));
    rig.settle();
    EXPECT_TRUE(rig.launcher.runs.isEmpty());
    EXPECT_EQ(storedCard(rig, 2).build->status, BuildRun::Status::Stopped);
}

TEST_F(BuildManagerQueue, WithdrawTakesOnlyAQueuedJob)
{
    const QString site = folder("site");
    rig.manager->enqueue(buildJob(rig, 2, site));
    rig.manager->enqueue(buildJob(rig, 3, site));
    // Card 2 already runs, so withdraw returns nothing and leaves it live.
    EXPECT_FALSE(rig.manager->withdraw(testId(2)));
    EXPECT_NE(rig.manager->live(testId(2)), nullptr);
    // Card 3 is queued behind card 2, so it comes out whole and no longer counts as live or
    // waiting.
    const std::optional<BuildManager::Job> taken = rig.manager->withdraw(testId(3));
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->cardID, testId(3));
    EXPECT_EQ(rig.manager->live(testId(3)), nullptr);
    EXPECT_EQ(rig.manager->waitingCount(), 0);
}

TEST_F(BuildManagerQueue, NothingIsQueuedOrStartedWhileQuitting)
{
    const QString site = folder("site");
    rig.manager->enqueue(buildJob(rig, 2, site));
    rig.manager->enqueue(buildJob(rig, 3, site));
    rig.settle();
    // From here on nothing new is accepted or started.
    rig.manager->setShuttingDown(true);
    rig.manager->stop(testId(2));
    // A new job, even in a free folder, isn't taken on while shutting down.
    rig.manager->enqueue(buildJob(rig, 4, folder("other")));
    EXPECT_EQ(rig.manager->live(testId(4)), nullptr);
    rig.launcher.runs.at(0)->exit(143);
    rig.settle();
    EXPECT_EQ(rig.launcher.runs.size(), 1);
    // Card 2's exit frees the folder, yet card 3 stays queued and nothing launches.
    EXPECT_EQ(liveOf(3).run.status, BuildRun::Status::Queued);
}

TEST_F(BuildManagerQueue, RecentShowsTheLastThreeActions)
{
    using K = BuildStep::Kind;
    // Builds a LiveBuild holding steps of the given kinds and returns the kinds that recent()
    // shows.
    const auto recentKinds = [](std::initializer_list<K> kinds) {
        LiveBuild build;
        for (K kind : kinds) {
            BuildStep step;
            step.kind = kind;
            build.run.steps.append(step);
        }
        QList<K> shown;
        for (const BuildStep& step : build.recent())
            shown.append(step.kind);
        return shown;
    };
    // The latest three steps, in order; plan steps are left out, so Command and Plan show only the
    // Command.
    EXPECT_EQ(recentKinds({ K::Message, K::Command, K::Plan, K::Edit, K::Read, K::Search }),
        (QList<K> { K::Edit, K::Read, K::Search }));
    EXPECT_EQ(recentKinds({ K::Command, K::Plan }), (QList<K> { K::Command }));
}

} // namespace
} // namespace qh::test
