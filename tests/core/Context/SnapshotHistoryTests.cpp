/*
 * Tests that SnapshotHistory::cleared removes the before and after snapshot references from a
 * BuildRun and from its nested attempts at every depth, leaving all other fields as they were.
 * SnapshotHistory::clearing does the same for a Project. It clears build cards, each waypoint's
 * workspace snapshot id, and the build cards held inside waypoint states, and it keeps the
 * timestamp. Both functions are expected to return their input unchanged when nothing is left to
 * clear.
 */
#include "Context/SnapshotHistory.h"

#include "ContextDeck.h"

#include <gtest/gtest.h>

namespace qh {
namespace {

using test::ContextDeck;

// Passing `{}` still stores an empty string rather than no value. Runs that must lack snapshots
// therefore reset the optionals afterwards, as `plain` does below.
BuildRun snapshotted(const QString& before, const QString& after)
{
    BuildRun run;
    run.folder = QStringLiteral("/w");
    run.status = BuildRun::Status::Done;
    run.before = before;
    run.after = after;
    return run;
}

TEST(SnapshotHistory, AttemptsLoseTheirSnapshotsAtEveryDepth)
{
    BuildRun innermost = snapshotted(u"c1"_qs, u"c2"_qs);
    BuildRun middle = snapshotted(u"c3"_qs, u"c4"_qs);
    // The nesting goes outer, then middle, then innermost, so the clearing must recurse two
    // attempt levels down.
    middle.attempts
        = QList<BuildAttempt> { BuildAttempt::keepingNested(ContextDeck::idNumber(1), innermost) };
    BuildRun outer = snapshotted(u"c5"_qs, u"c6"_qs);
    // `undone` and `changes` are not snapshot data, so they must come through unchanged.
    outer.undone = true;
    outer.changes = { FileChange { u"a.txt"_qs, FileChange::Kind::Added, {}, {} } };
    outer.attempts = QList<BuildAttempt> { BuildAttempt::keepingNested(ContextDeck::idNumber(2), middle),
        BuildAttempt::keepingNested(ContextDeck::idNumber(3), snapshotted(u"c7"_qs, {})) };

    const BuildRun cleared = SnapshotHistory::cleared(outer);
    EXPECT_FALSE(cleared.before || cleared.after);
    EXPECT_TRUE(cleared.undone);
    EXPECT_EQ(cleared.changes, outer.changes);
    // Both attempts must survive, in their original order and with their ids, and only their runs
    // are cleared.
    ASSERT_EQ(cleared.attempts->size(), 2);
    EXPECT_EQ((*cleared.attempts)[0].id, ContextDeck::idNumber(2));
    EXPECT_EQ((*cleared.attempts)[1].id, ContextDeck::idNumber(3));
    const BuildRun& clearedMiddle = (*cleared.attempts)[0].run();
    EXPECT_FALSE(clearedMiddle.before || clearedMiddle.after);
    const BuildRun& clearedInner = (*clearedMiddle.attempts)[0].run();
    EXPECT_FALSE(clearedInner.before || clearedInner.after);
    // Clearing a run that is already cleared must change nothing.
    EXPECT_EQ(SnapshotHistory::cleared(cleared), cleared);

    // An absent attempt list and an empty one must each come back as they were, with neither
    // turned into the other.
    for (const std::optional<QList<BuildAttempt>>& attempts :
        { std::optional<QList<BuildAttempt>>(), std::optional(QList<BuildAttempt> {}) }) {
        BuildRun plain = snapshotted({}, {});
        plain.before.reset();
        plain.after.reset();
        plain.attempts = attempts;
        EXPECT_EQ(SnapshotHistory::cleared(plain), plain);
    }
}

TEST(SnapshotHistory, DecksKeepEverythingButTheReferences)
{
    ContextDeck deck;
    const Card root = deck.root(u"root"_qs);
    const Card build = deck.add(u"Build"_qs, {}, root.id, CardOrigin::Build);
    deck.change(build.id, [](Card& c) { c.build = snapshotted(u"b"_qs, u"a"_qs); });
    Project& project = deck.project;
    // An empty project has nothing to clear and must compare equal to itself.
    EXPECT_EQ(SnapshotHistory::clearing(Project {}), Project {});

    project.waypoints = QList<Waypoint> {};
    // An empty waypoint list must stay an empty list, not become no list.
    EXPECT_EQ(SnapshotHistory::clearing(project).waypoints, std::optional(QList<Waypoint> {}));

    Waypoint withFiles;
    withFiles.id = ContextDeck::idNumber(50);
    withFiles.name = u"Before the rewrite"_qs;
    // The captured state records snapshot "snap1" and folder "/w", and it includes the build card
    // with its snapshots. The copy without files lacks only the snapshot id.
    withFiles.state = WaypointState::capture(project, u"snap1"_qs, u"/w"_qs);
    Waypoint withoutFiles = withFiles;
    withoutFiles.state.workspaceSnapshotID.reset();
    project.waypoints = QList<Waypoint> { withFiles, withoutFiles };
    // A fixed timestamp lets the test check that clearing does not touch it.
    project.updatedAt = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);

    const Project cleared = SnapshotHistory::clearing(project);
    EXPECT_FALSE(cleared.cards.find(build.id)->build->before.has_value());
    EXPECT_EQ(cleared.cards.find(root.id), project.cards.find(root.id)); // untouched cards stay shared
    for (const Waypoint& waypoint : *cleared.waypoints) {
        EXPECT_FALSE(waypoint.state.workspaceSnapshotID.has_value());
        EXPECT_EQ(waypoint.state.folder, std::optional(u"/w"_qs));
        // The waypoint state holds its own copy of the build card, and that copy's snapshots must
        // be cleared too.
        EXPECT_FALSE(waypoint.state.cards.find(build.id)->build->after.has_value());
    }
    EXPECT_EQ(cleared.updatedAt, project.updatedAt);
    EXPECT_EQ(SnapshotHistory::clearing(cleared), cleared);

    // The expected project is built by hand: the build card loses both snapshots, and each
    // waypoint drops its snapshot id and holds the cleared deck's cards.
    Project expected = project;
    expected.cards.update(build.id, [](Card& c) {
        c.build->before.reset();
        c.build->after.reset();
    });
    for (Waypoint& waypoint : *expected.waypoints) {
        waypoint.state.workspaceSnapshotID.reset();
        waypoint.state.cards = expected.cards;
        waypoint.state.cards.remove(ContextDeck::idNumber(0)); // no such card: a no-op
    }
    EXPECT_EQ(cleared, expected);
}

} // namespace
} // namespace qh
