/*
 * Tests Exchange::reidentified, which copies a deck under new ids for every record the deck owns
 * and keeps all other values. A fixture reidentifies the sample deck once, and fresh() finds each
 * new card by its serial. The tests then walk the tree, receipts, links, landings, comparisons,
 * goal, nested build runs and the waypoint. References to cards the deck or waypoint holds follow
 * the new ids, while door ids stay as they were. In the deck, references to absent cards drop from
 * parents, links, landings, comparisons and goal. The waypoint keeps them in its goal, landing and
 * comparison.
 */
#include "ExchangeFixtures.h"
#include "Store/Exchange.h"

#include <gtest/gtest.h>

#include <QSet>

namespace qh {
namespace {

using namespace ExchangeFixtures;

// Every id a deck gives to its own records, to prove two copies share none.
QSet<QUuid> identities(const Project& deck)
{
    QSet<QUuid> ids { deck.id };
    // A lambda cannot name itself, so it takes itself as self to recurse through nested attempts.
    // Goal and attempt ids are collected at every level.
    const auto addRun = [&](const BuildRun& run, const auto& self) -> void {
        if (run.goal)
            ids.insert(run.goal->id);
        for (const BuildAttempt& attempt : run.attempts.value_or(QList<BuildAttempt> {})) {
            ids.insert(attempt.id);
            self(attempt.run(), self);
        }
    };
    const auto addCards = [&](const UuidMap<Card>& cards) {
        for (auto it = cards.begin(); it != cards.end(); ++it) {
            ids.insert(it.key());
            if (it->build)
                addRun(*it->build, addRun);
        }
    };
    addCards(deck.cards);
    for (const Link& link : deck.links)
        ids.insert(link.id);
    for (const Landing& landing : deck.landings.value_or(QList<Landing> {}))
        ids.insert(landing.id);
    for (const CardComparison& comparison : deck.comparisons.value_or(QList<CardComparison> {}))
        ids.insert(comparison.id);
    if (deck.goal)
        ids.insert(deck.goal->id);
    // Waypoint cards and links count as the deck's own records, so their ids must change too.
    for (const Waypoint& waypoint : deck.waypoints.value_or(QList<Waypoint> {})) {
        ids.insert(waypoint.id);
        addCards(waypoint.state.cards);
        for (const Link& link : waypoint.state.links)
            ids.insert(link.id);
    }
    return ids;
}

// Members initialise in declaration order, so source exists before result is built from it. Each
// test gets its own pair.
class Reidentified : public ::testing::Test {
protected:
    const Project source = sampleDeck();
    const Project result = Exchange::reidentified(source);

    // The new id of the source card with this serial.
    QUuid fresh(qint64 serial) const { return cardBySerial(result.cards, serial).id; }
};

TEST_F(Reidentified, GivesEveryRecordANewIdAndKeepsWhatIsNoId)
{
    EXPECT_NE(result.id, source.id);
    EXPECT_EQ(result.cards.size(), source.cards.size());
    for (auto it = result.cards.begin(); it != result.cards.end(); ++it) {
        EXPECT_EQ(it.key(), it->id);
        EXPECT_FALSE(source.cards.contains(it.key()));
    }
    // Both intersections must be empty: result shares no id with source, nor with a second
    // reidentification of source. Each call therefore draws new ids and does not map old ids the
    // same way each time.
    EXPECT_TRUE((identities(result) & identities(source)).isEmpty());
    EXPECT_TRUE((identities(result) & identities(Exchange::reidentified(source))).isEmpty());

    EXPECT_EQ(result.name, source.name);
    EXPECT_EQ(result.createdAt, source.createdAt);
    EXPECT_EQ(result.updatedAt, source.updatedAt);
    EXPECT_EQ(result.nextSerial, source.nextSerial);
    EXPECT_EQ(result.constraints, source.constraints);
    EXPECT_EQ(result.buildAgent, source.buildAgent);
    EXPECT_EQ(result.buildPaths, source.buildPaths);
    // The workspace path is dropped from the copy, while build agent and paths stay.
    EXPECT_FALSE(result.workspace.has_value());
}

TEST_F(Reidentified, RewritesTheTreeAndKeepsDoorIds)
{
    const Card& root = cardBySerial(result.cards, 0);
    EXPECT_EQ(root.doors.size(), 3);
    EXPECT_EQ(root.doors[0].id, testId(101));
    // In the sample deck, serial n belongs to fixture card n+1, so fresh(1) is the new id of card
    // 2.
    EXPECT_EQ(root.doors[0].targetID, fresh(1));
    EXPECT_EQ(root.doors[1].targetID, fresh(2));
    EXPECT_FALSE(root.doors[2].targetID.has_value());

    const Card& value = cardBySerial(result.cards, 1);
    EXPECT_EQ(value.parentID, root.id);
    EXPECT_EQ(value.viaDoorID, testId(101));
    // A path scope follows its card to the card's new id.
    EXPECT_EQ(value.contextScope, ContextScope::path(value.id));
    EXPECT_EQ(value.supersedes, testId(94)) << "a card outside the deck keeps its id here";
    EXPECT_EQ(cardBySerial(result.cards, 3).parentID, value.id);
    EXPECT_FALSE(cardBySerial(result.cards, 7).parentID.has_value()) << "its parent was never in the deck";
}

TEST_F(Reidentified, RewritesReceiptsWithoutTouchingTheirDoor)
{
    const ContextReceipt& receipt = *cardBySerial(result.cards, 1).contextReceipt;
    // Receipt references to deck cards move to the new ids: card 1 becomes fresh(0) and card 3
    // becomes fresh(2).
    EXPECT_EQ(receipt.inputCardIDs, QList<QUuid> { fresh(0) });
    ASSERT_EQ(receipt.dependencies.size(), 1);
    EXPECT_EQ(receipt.dependencies[0].cardID, fresh(0));
    EXPECT_EQ(receipt.included[0].cardID, fresh(0));
    EXPECT_EQ(receipt.included[0].scope, ContextScope::path(fresh(0)));
    EXPECT_EQ(receipt.omissions[0].cardID, fresh(2));
    // Door ids are kept, so the input door needs no rewriting.
    EXPECT_EQ(receipt.inputDoorID, testId(101));
}

TEST_F(Reidentified, LinksLandingsComparisonsAndGoalDropWhatIsGone)
{
    // Link 203 to id 97 is dropped, and the two synthesis links keep their order.
    ASSERT_EQ(result.links.size(), 2);
    EXPECT_EQ(result.links[0].from, fresh(1));
    EXPECT_EQ(result.links[0].to, fresh(6));
    EXPECT_EQ(result.links[0].kind, LinkKind::Synthesis);
    EXPECT_EQ(result.links[1].from, fresh(2));

    // Id 97 is removed from the middle of the landing list, from the landing's receipt inputs and
    // from the comparison list.
    EXPECT_EQ(result.landings->at(0).cardIDs, (QList<QUuid> { fresh(1), fresh(2) }));
    EXPECT_EQ(result.landings->at(0).contextReceipt->inputCardIDs, (QList<QUuid> { fresh(1), fresh(2) }));
    EXPECT_EQ(result.comparisons->at(0).cardIDs, (QList<QUuid> { fresh(1), fresh(2) }));
    // The comparison result named id 96, which no card carries, so it becomes unset.
    EXPECT_FALSE(result.comparisons->at(0).resultCardID.has_value());

    const HarnessGoal& goal = *result.goal;
    EXPECT_EQ(goal.anchorCardID, fresh(1));
    EXPECT_EQ(goal.runCardIDs, QList<QUuid> { fresh(3) });
    // The goal keeps its anchor and its one deck run card, but id 95 is gone, and the running goal
    // comes back stopped.
    EXPECT_EQ(goal.status, HarnessGoal::Status::Stopped);
}

TEST_F(Reidentified, OneGoalIdForTheDeckTheWaypointAndEveryRun)
{
    const BuildRun& run = *cardBySerial(result.cards, 3).build;
    // All four copies of goal 301 take one shared new id.
    EXPECT_EQ(run.goal->id, result.goal->id);
    const BuildRun& middle = run.attempts->at(0).run();
    EXPECT_EQ(middle.goal->id, result.goal->id);
    EXPECT_EQ(result.waypoints->at(0).state.goal->id, result.goal->id);

    // Attempt ids are records of the deck, so both levels get new ones.
    EXPECT_NE(run.attempts->at(0).id, testId(310));
    EXPECT_NE(middle.attempts->at(0).id, testId(311));
    // Card 4 becomes fresh(3) inside nested receipts too, including the second dependency of the
    // top run's receipt.
    EXPECT_EQ(middle.contextReceipt->inputCardIDs, QList<QUuid> { fresh(3) });
    EXPECT_EQ(run.contextReceipt->dependencies[1].cardID, fresh(3));
}

TEST_F(Reidentified, WaypointsShareNewIdsAndKeepReferencesToLostCards)
{
    const Waypoint& waypoint = result.waypoints->at(0);
    const WaypointState& state = waypoint.state;
    // Card 2 exists in both the deck and the waypoint and takes one new id in both. Card 9, serial
    // 8, gets a new id that only the waypoint holds, and its parent follows card 2.
    EXPECT_EQ(waypoint.cardID, fresh(1));
    EXPECT_TRUE(state.cards.contains(fresh(1))) << "a card in the deck and a waypoint has one new id";
    const Card& saved = cardBySerial(state.cards, 8);
    EXPECT_FALSE(result.cards.contains(saved.id));
    EXPECT_EQ(saved.parentID, fresh(1));

    // Link 205 to id 97 is dropped, while link 204 to the saved card is kept.
    ASSERT_EQ(state.links.size(), 1);
    EXPECT_EQ(state.links[0].to, saved.id);
    EXPECT_EQ(state.scope, ContextScope::path(fresh(1)));
    // Unlike the deck's goal, the waypoint goal keeps id 92 as anchor and id 95 in its run list,
    // and its landing keeps id 97. Its landing and comparison still get new record ids.
    EXPECT_EQ(state.goal->anchorCardID, testId(92));
    EXPECT_EQ(state.goal->runCardIDs, (QList<QUuid> { fresh(3), testId(95) }));
    EXPECT_EQ(state.landings->at(0).cardIDs, (QList<QUuid> { fresh(1), testId(97) }));
    EXPECT_EQ(state.comparisons->at(0).resultCardID, testId(96));
    EXPECT_NE(state.landings->at(0).id, testId(341));
    EXPECT_NE(state.comparisons->at(0).id, testId(351));
}

// The card filed under key 2 carries id 1, and its child names 2 as parent. After the exchange the
// child points at the root's new id, so a card is identified by its key, not its id field.
TEST(Reidentify, ACardTakesTheIdOfItsKeyAndEmptyListsStayEmpty)
{
    Project deck = Project::create(testId(300), QStringLiteral("Keys"), at(0));
    Card misfiled = card(1, 0, CardOrigin::Root, QStringLiteral("Stored under another key"));
    deck.cards.insert(testId(2), misfiled);
    Card below = child(3, 1, 2, std::nullopt, QStringLiteral("Hangs from the key"));
    deck.cards.insert(below.id, below);
    deck.landings = QList<Landing> {};
    deck.waypoints = QList<Waypoint> {};

    const Project result = Exchange::reidentified(deck);
    const Card& root = cardBySerial(result.cards, 0);
    EXPECT_EQ(cardBySerial(result.cards, 1).parentID, root.id);
    // Empty lists stay empty lists, while fields that were never set, such as comparisons and
    // goal, stay unset.
    EXPECT_EQ(result.landings, QList<Landing> {});
    EXPECT_EQ(result.waypoints, QList<Waypoint> {});
    EXPECT_FALSE(result.comparisons.has_value());
    EXPECT_FALSE(result.goal.has_value());
}

} // namespace
} // namespace qh
