/*
 * Tests how BuildPaths chooses the runs on the main folder line and whether two variants share a
 * lane. It also tests, for a given card, which main-line run splits its path and which folder
 * snapshot it forks at. Each deck is built from plain cards and run cards whose parent links form
 * the branches described in the comments. The expected values follow from which runs are done,
 * undone, still running or in another lane.
 */
#include "Model/BuildPaths.h"

#include "core/TestDecks.h"

#include <gtest/gtest.h>

namespace qh {
namespace {

using namespace test;

// Card n under `parent`, holding a run started at second n with the given status.
Card pathRunCard(qint64 n, std::optional<qint64> parent, BuildRun::Status status,
    std::optional<QString> before = {}, std::optional<QString> after = {})
{
    Card card = cardAt(n, parent);
    BuildRun run = BuildRun::make(AgentKind::ClaudeCode, QStringLiteral("/w"), QStringLiteral("go"), status,
        testTime(n), std::nullopt, std::nullopt, BuildAccess::Commands);
    run.before = std::move(before);
    run.after = std::move(after);
    card.build = run;
    return card;
}

// Every variant shares one group id and differs only by index and the kept flag.
BuildVariant way(qint64 index, std::optional<bool> kept = {})
{
    BuildVariant variant
        = BuildVariant::make(testId(900), index, 2, QStringLiteral("/w"), QStringLiteral("x"), false);
    variant.kept = kept;
    return variant;
}

TEST(BuildPaths, SameLaneComparesWaysByGroupAndIndexOnly)
{
    BuildVariant otherDirection = way(0);
    otherDirection.direction = QStringLiteral("another approach");
    // No variant matches a variant kept as true but not one kept as false. Between two variants
    // the direction text is ignored, and a different index alone is enough to make the lanes
    // differ.
    EXPECT_TRUE(BuildPaths::sameLane(std::nullopt, std::nullopt));
    EXPECT_TRUE(BuildPaths::sameLane(std::nullopt, way(0, true)));
    EXPECT_FALSE(BuildPaths::sameLane(std::nullopt, way(0, false)));
    EXPECT_TRUE(BuildPaths::sameLane(way(0), otherDirection));
    EXPECT_FALSE(BuildPaths::sameLane(way(0), way(1)));
}

TEST(BuildPaths, MainLineHoldsLiveUnundoneMainFolderRunsOldestFirst)
{
    Card undone = pathRunCard(6, 1, BuildRun::Status::Done);
    undone.build->undone = true;
    Card kept = pathRunCard(7, 1, BuildRun::Status::Done);
    kept.build->variant = way(0, true);
    Card unkept = pathRunCard(8, 1, BuildRun::Status::Done);
    unkept.build->variant = way(1, false);
    Card copy = pathRunCard(9, 1, BuildRun::Status::Done);
    copy.build->variant = BuildVariant::ownCopy(QStringLiteral("/w"));
    // The expected main line is 2, 5, 7, 10 in start order. Queued and running runs count, while
    // failed and stopped runs are left out. The undone run 6, the unkept variant 8 and the
    // own-copy run 9 are excluded, and the kept variant 7 is included.
    const Project deck = deckOf({ cardAt(1), pathRunCard(5, 1, BuildRun::Status::Running),
        pathRunCard(2, 1, BuildRun::Status::Queued), pathRunCard(3, 1, BuildRun::Status::Failed),
        pathRunCard(4, 1, BuildRun::Status::Stopped), undone, kept, unkept, copy,
        pathRunCard(10, 1, BuildRun::Status::Done) });
    EXPECT_EQ(serialsOf(BuildPaths::mainRuns(deck)), (QList<qint64> { 2, 5, 7, 10 }));
    EXPECT_TRUE(BuildPaths::mainRuns(deckOf({ cardAt(1) })).isEmpty());
}

TEST(BuildPaths, SplitsAndForkPointFollowTheNewestMainLineRun)
{
    // Branch X: 1 → 2 (run A) → 3 (run B) → 4. Branch Y: 1 → 5 (run C, newest) → 6.
    const Project deck = deckOf({ cardAt(1), pathRunCard(2, 1, BuildRun::Status::Done, "a0", "a1"),
        pathRunCard(3, 2, BuildRun::Status::Done, "b0", "b1"), cardAt(4, 3),
        pathRunCard(5, 1, BuildRun::Status::Done, "c0", "c1"), cardAt(6, 5) });
    // Card 4 descends from runs 2 and 3, but the newest main-line run, 5, is on the other branch,
    // so 5 splits it. Card 6 lies under run 5, and card 5 is that run itself, so nothing splits
    // either of them.
    EXPECT_EQ(BuildPaths::splits(deck, testId(4))->serial, 5);
    EXPECT_FALSE(BuildPaths::splits(deck, testId(6)));
    EXPECT_FALSE(BuildPaths::splits(deck, testId(5)));
    // The fork point is the after snapshot of the newest run on the card's own path: b1 for card 4
    // through run 3, and c1 for card 6 through run 5.
    EXPECT_EQ(BuildPaths::forkPoint(deck, testId(4)), QStringLiteral("b1"));
    EXPECT_EQ(BuildPaths::forkPoint(deck, testId(6)), QStringLiteral("c1"));
    // An unknown card: the newest run splits, and the fork is the oldest before.
    EXPECT_EQ(BuildPaths::splits(deck, testId(77))->serial, 5);
    EXPECT_EQ(BuildPaths::forkPoint(deck, testId(77)), QStringLiteral("a0"));
    // A deck without any runs has neither a split nor a fork point.
    EXPECT_FALSE(BuildPaths::splits(deckOf({ cardAt(1) }), testId(1)));
    EXPECT_FALSE(BuildPaths::forkPoint(deckOf({ cardAt(1) }), testId(1)));
}

TEST(BuildPaths, ForkPointStopsAtTheNewestDoneRunOnThePath)
{
    // The newest done run on the path has no after: no fork point, though an older one has.
    const Project missingAfter = deckOf({ cardAt(1), pathRunCard(2, 1, BuildRun::Status::Done, "a0", "a1"),
        pathRunCard(3, 2, BuildRun::Status::Done, "b0"), cardAt(4, 3) });
    EXPECT_FALSE(BuildPaths::forkPoint(missingAfter, testId(4)));
    // A path whose only run still runs: the folder before the main line began.
    const Project running = deckOf({ cardAt(1), pathRunCard(2, 1, BuildRun::Status::Done, std::nullopt, "a1"),
        pathRunCard(3, 1, BuildRun::Status::Done, "b0", "b1"),
        pathRunCard(4, 1, BuildRun::Status::Running, "c0") });
    // Run 2 has no before snapshot, so the expected b0 comes from run 3 and not from the running
    // run's own c0.
    EXPECT_EQ(BuildPaths::forkPoint(running, testId(4)), QStringLiteral("b0"));
}

} // namespace
} // namespace qh
