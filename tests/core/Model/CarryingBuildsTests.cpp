/*
 * Checks how Project::carryingBuilds merges a restored deck with the live deck it replaces. The
 * restored deck is the base, and only agent run records and what goes with them come over from
 * live. The Decks fixture builds both sides from one copy and gives the card "Built" a running
 * run. placeUnder then adds run cards to live that were created after the restore point. Each test
 * edits live, calls carryingBuilds on the restored deck and compares fields of the result against
 * one side or the other.
 */
#include "Model/Project.h"

#include "core/TestDecks.h"

#include <gtest/gtest.h>

namespace qh {
namespace {

using test::cardTitled;
using test::makeCard;
using test::makeDeck;
using test::testTime;

BuildRun codexRun(BuildRun::Status status, const QString& instruction = QStringLiteral("go"))
{
    // A Codex run in "/w" stamped at testTime() with edit access; the tests vary only its status,
    // to tell an unchanged record from an advanced one.
    return BuildRun::make(AgentKind::Codex, "/w", instruction, status, testTime(), std::nullopt, std::nullopt,
        BuildAccess::Edit);
}

Door labelledDoor(const QString& label)
{
    Door door;
    // A fresh random id on every call, so two doors with the same label still differ.
    door.id = QUuid::createUuid();
    door.label = label;
    return door;
}

// A restored deck and the live one it replaces, the live one a little later.
struct Decks {
    Project restored = makeDeck("Garden", { "Root thought", "First", "Built" });
    Project live;
    QUuid first = cardTitled(restored, "First").id;
    QUuid built = cardTitled(restored, "Built").id;

    Decks()
    {
        // The run is set before the copy below, so live starts with the very same record and a
        // test can tell "unchanged" from "advanced" by this record alone.
        restored.cards.update(built, [](Card& c) { c.build = codexRun(BuildRun::Status::Running); });
        live = restored;
        // Run cards placed at testTime() plus 60 s count as created after the restored deck's last
        // change, while one created at restored.updatedAt does not, as CardsThatStayAway shows.
        live.updatedAt = testTime().addSecs(120);
    }

    // A run card placed in the live deck under `parent` through a new door.
    Card placeUnder(const QUuid& parent, qint64 serial, const QDateTime& at, bool doorInRestored)
    {
        Door door = labelledDoor("Build next");
        Card card = makeCard("Placed", serial);
        card.parentID = parent;
        card.viaDoorID = door.id;
        card.createdAt = at;
        // A queued run makes this a run card that carryingBuilds may bring back.
        card.build = codexRun(BuildRun::Status::Queued);
        if (doorInRestored)
            restored.cards.update(parent, [&](Card& c) { c.doors.append(door); });
        // The restored parent received its copy of the door before this line, so the restored side
        // holds the door without a target, while the live parent gets it with the target.
        door.targetID = card.id;
        live.cards.update(parent, [&](Card& c) { c.doors.append(door); });
        live.cards.insert(card.id, card);
        return card;
    }
};

// Without run cards, live's card edits such as the "Live" title are dropped and only workspace and
// nextSerial can come over. The first half takes live's workspace while the restored deck keeps
// makeDeck's. The second keeps the restored "/mine", and nextSerial stays 15 against live's 10, so
// the larger serial wins either way.
TEST(CarryingBuildsTest, ADeckWithoutRunsChangesOnlyWorkspaceAndSerial)
{
    Project restored = makeDeck("Garden");
    restored.nextSerial = 10;
    Project live = restored;
    live.cards.update(cardTitled(live, "First").id, [](Card& c) { c.title = "Live"; });
    live.workspace = QStringLiteral("/work/site");
    live.nextSerial = 15;
    Project expected = restored;
    expected.workspace = live.workspace;
    expected.nextSerial = 15;
    EXPECT_EQ(restored.carryingBuilds(live), expected);

    restored.workspace = QStringLiteral("/mine");
    restored.nextSerial = 15;
    live.nextSerial = 10;
    EXPECT_EQ(restored.carryingBuilds(live).workspace, "/mine");
    EXPECT_EQ(restored.carryingBuilds(live).nextSerial, 15);
}

TEST(CarryingBuildsTest, ARunCardTakesTheLiveRecordWithItsTextOnlyWhenTheRecordChanged)
{
    // false: live keeps the restored Running record; true: live's record moved to Done. Title,
    // doors, heights, metrics and the run follow live only when the record advanced, while x and
    // notes stay restored in both cases.
    for (const bool advanced : { false, true }) {
        SCOPED_TRACE(advanced ? "advanced" : "same record");
        Decks d;
        d.live.cards.update(d.built, [&](Card& c) {
            if (advanced)
                c.build = codexRun(BuildRun::Status::Done);
            c.title = "Live title";
            c.doors = QList<Door> { labelledDoor("Next") };
            c.height = 400;
            c.themeHeights = QMap<QString, double> { { "paper", 400 } };
            c.metrics = 16;
            c.x = 999;
            c.notes = "live notes";
        });
        const Card result = *d.restored.carryingBuilds(d.live).cards.find(d.built);
        const Card& was = *d.restored.cards.find(d.built);
        const Card& now = *d.live.cards.find(d.built);
        EXPECT_EQ(result.title, advanced ? now.title : was.title);
        EXPECT_EQ(result.doors, advanced ? now.doors : was.doors);
        EXPECT_EQ(result.height, advanced ? now.height : was.height);
        EXPECT_EQ(result.themeHeights, advanced ? now.themeHeights : was.themeHeights);
        EXPECT_EQ(result.metrics, advanced ? now.metrics : was.metrics);
        EXPECT_EQ(*result.build, advanced ? *now.build : *was.build);
        EXPECT_EQ(result.x, was.x);
        EXPECT_EQ(result.notes, was.notes);
    }
}

TEST(CarryingBuildsTest, RunsOnlyInTheRestoredDeckStayAsRestored)
{
    Decks d;
    // First the live card loses its run, then the card is gone from live altogether; either way
    // the restored card comes back unchanged.
    d.live.cards.update(d.built, [](Card& c) { c.build.reset(); });
    EXPECT_EQ(*d.restored.carryingBuilds(d.live).cards.find(d.built), *d.restored.cards.find(d.built));
    d.live.removeCard(d.built);
    EXPECT_EQ(*d.restored.carryingBuilds(d.live).cards.find(d.built), *d.restored.cards.find(d.built));
}

TEST(CarryingBuildsTest, ARunCardPlacedSinceComesBackUnderItsDoor)
{
    for (const bool doorInRestored : { true, false }) {
        SCOPED_TRACE(doorInRestored ? "restored parent has the door" : "door copied from live parent");
        Decks d;
        const Card placed = d.placeUnder(d.first, 5, testTime().addSecs(60), doorInRestored);
        const Project result = d.restored.carryingBuilds(d.live);
        ASSERT_TRUE(result.cards.contains(placed.id));
        EXPECT_EQ(*result.cards.find(placed.id), placed);
        const QList<Door> doors = result.cards.find(d.first)->doors;
        // Exactly one door: a restored parent that already had it does not get it twice, and in
        // both cases it ends up pointing at the placed card.
        ASSERT_EQ(doors.size(), 1);
        EXPECT_EQ(doors.last().id, *placed.viaDoorID);
        EXPECT_EQ(doors.last().targetID, placed.id);
    }
}

TEST(CarryingBuildsTest, CardsThatStayAway)
{
    Decks d;
    // Created at the restored value's last change or before: its deletion stands.
    const Card old = d.placeUnder(d.first, 5, d.restored.updatedAt, false);
    // Its parent is missing from the restored deck, and so is the run card below it.
    Card orphanParent = makeCard("Gone parent", 6);
    // Created after the restore point but without a run of its own, so it is not carried, and the
    // run card below it has no parent to land under.
    orphanParent.createdAt = testTime().addSecs(60);
    orphanParent.parentID = d.first;
    d.live.cards.insert(orphanParent.id, orphanParent);
    const Card orphan = d.placeUnder(orphanParent.id, 7, testTime().addSecs(60), false);
    // Only an agent question, no run record.
    Card asking = makeCard("Question", 8);
    asking.createdAt = testTime().addSecs(60);
    asking.asks = AgentAsk {};
    d.live.cards.insert(asking.id, asking);

    const Project result = d.restored.carryingBuilds(d.live);
    EXPECT_FALSE(result.cards.contains(old.id));
    EXPECT_FALSE(result.cards.contains(orphan.id));
    EXPECT_FALSE(result.cards.contains(asking.id));
    // Nothing was added at all: the result holds exactly the restored cards.
    EXPECT_EQ(result.cards.size(), d.restored.cards.size());
}

TEST(CarryingBuildsTest, ARunPlacedUnderAnotherCarriedRunFindsItsParent)
{
    Decks d;
    const Card parent = d.placeUnder(d.first, 5, testTime().addSecs(60), false);
    // Here the parent is itself a carried card that the restored deck lacks, yet the child still
    // comes back, unlike the orphan in CardsThatStayAway.
    const Card child = d.placeUnder(parent.id, 6, testTime().addSecs(61), false);
    const Project result = d.restored.carryingBuilds(d.live);
    EXPECT_TRUE(result.cards.contains(parent.id));
    EXPECT_TRUE(result.cards.contains(child.id));
}

} // namespace
} // namespace qh
