/*
 * Checks clearingBuildSnapshotHistory, which returns a copy of a deck whose build runs, nested
 * attempts and waypoint states drop their before and after snapshots and their workspace snapshot
 * id. A three-level chain of runs is built with BuildAttempt::keepingNested, so clearing must
 * reach every level. The result is compared field by field, against a hand-built reference, for
 * idempotence, and for sharing cards that had nothing to clear.
 */
#include "core/TestDecks.h"

#include "Model/Project.h"

#include <gtest/gtest.h>

namespace qh {
namespace {

using test::cardAt;
using test::deckOf;
using test::testId;

// A finished run whose before and after snapshots are named after the given name, so each nesting
// level can be told apart.
BuildRun runWithSnapshots(const QString& name)
{
    BuildRun run = BuildRun::make(AgentKind::Codex, QStringLiteral("/home/ada/site"), name,
        BuildRun::Status::Done, test::testTime(0), std::nullopt, std::nullopt, BuildAccess::Edit);
    run.before = name + QStringLiteral("-before");
    run.after = name + QStringLiteral("-after");
    return run;
}

TEST(SnapshotClearing, RunsAtEveryLevelLoseTheirSnapshotsAndNothingElse)
{
    BuildRun oldest = runWithSnapshots(QStringLiteral("oldest"));
    BuildRun middle = runWithSnapshots(QStringLiteral("middle"));
    middle.attempts = QList { BuildAttempt::keepingNested(testId(1), oldest) };
    BuildRun latest = runWithSnapshots(QStringLiteral("latest"));
    latest.undone = true;
    latest.changes = { FileChange {} };
    latest.attempts = QList { BuildAttempt::keepingNested(testId(2), middle) };
    Card build = cardAt(1);
    build.build = latest;
    Card plain = cardAt(2);
    plain.build = BuildRun {};
    plain.build->attempts = QList<BuildAttempt> {};

    Project project = deckOf({ cardAt(0), build, plain });
    // Only the first waypoint gets a captured state, taken while card 1 still holds snapshots and
    // given a workspace snapshot id; the second stays default and must come back equal.
    project.waypoints = QList { Waypoint {}, Waypoint {} };
    (*project.waypoints)[0].state
        = WaypointState::capture(project, QStringLiteral("snap"), QStringLiteral("/f"));
    const Project before = project;

    const Project cleared = project.clearingBuildSnapshotHistory();
    EXPECT_EQ(project, before); // the given deck stays as it was
    const BuildRun run = *cleared.cards.value(testId(1)).build;
    EXPECT_FALSE(run.before || run.after);
    EXPECT_TRUE(run.undone);
    EXPECT_EQ(run.changes.size(), 1);
    ASSERT_EQ(run.attempts->size(), 1);
    EXPECT_EQ(run.attempts->at(0).id, testId(2));
    const BuildRun& second = run.attempts->at(0).run();
    EXPECT_FALSE(second.before || second.after);
    EXPECT_EQ(second.attempts->at(0).id, testId(1));
    EXPECT_FALSE(second.attempts->at(0).run().before || second.attempts->at(0).run().after);

    EXPECT_EQ(cleared.cards.find(testId(2)), project.cards.find(testId(2))); // nothing to clear: shared
    const WaypointState& state = cleared.waypoints->at(0).state;
    EXPECT_FALSE(state.workspaceSnapshotID);
    EXPECT_EQ(state.folder, QStringLiteral("/f"));
    EXPECT_FALSE(state.cards.value(testId(1)).build->before);
    EXPECT_EQ(cleared.waypoints->at(1), project.waypoints->at(1));

    // Clearing twice changes nothing more, and apart from card 1's run and the waypoints, the
    // cleared deck equals the input.
    EXPECT_EQ(cleared.clearingBuildSnapshotHistory(), cleared);
    Project reference = before;
    reference.cards.update(testId(1), [&](Card& card) { card.build = run; });
    reference.waypoints = cleared.waypoints;
    EXPECT_EQ(cleared, reference);
}

TEST(SnapshotClearing, DeckWithoutSnapshotsComesBackEqual)
{
    Project project = deckOf({ cardAt(0), cardAt(1, 0) });
    EXPECT_EQ(project.clearingBuildSnapshotHistory(), project);
    // A present but empty waypoints list stays present rather than becoming unset.
    project.waypoints = QList<Waypoint> {};
    const Project cleared = project.clearingBuildSnapshotHistory();
    ASSERT_TRUE(cleared.waypoints);
    EXPECT_TRUE(cleared.waypoints->isEmpty());
}

} // namespace
} // namespace qh
