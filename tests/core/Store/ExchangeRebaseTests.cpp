/*
 * Tests how Exchange keeps context receipts and stale-dependency lists meaningful when a deck
 * takes new ids. answeredDeck gives card 3 a receipt compiled against the deck as it stood, so
 * StalenessCheck finds it fresh. Some tests reidentify the whole deck; others call rebaseCard,
 * rebased, rebaseRun and rebaseWaypoint directly with an original and a new deck. They check that
 * fresh receipts take the new cards' revisions, that stale ones keep their recorded revisions and
 * policy, and that parts without an original are left as they came.
 */
#include "Context/CardRevision.h"
#include "Context/ContextCompiler.h"
#include "Context/StalenessCheck.h"
#include "ExchangeFixtures.h"
#include "Store/Exchange.h"
#include "Store/ExchangeSteps.h"

#include <gtest/gtest.h>

namespace qh {
namespace {

using namespace ExchangeFixtures;

// Only the receipt of the compiled context is kept; its dependencies carry the revisions the cards
// have in the deck passed in.
ContextReceipt compiled(const Project& deck, const QList<QUuid>& inputs, std::optional<QUuid> door = {})
{
    return ContextCompiler::compile(deck, ContextRequest { .cardIDs = inputs, .doorID = door }).receipt;
}

// A root, two answers and a decision, where the second answer carries the receipt of
// the step that made it, compiled against the deck as it then stood.
Project answeredDeck()
{
    Project deck = Project::create(testId(300), QStringLiteral("Answered"), at(0));
    deck.constraints = QStringLiteral("Stay under budget.");
    Card root = card(1, 0, CardOrigin::Root, QStringLiteral("Where should the studio go next?"));
    root.doors
        = { door(101, QStringLiteral("What do clients ask for?"), 2), door(102, QStringLiteral("Why?"), 3) };
    Card first
        = child(2, 1, 1, 101, QStringLiteral("Clients ask for video"), QStringLiteral("Half the briefs."));
    Card rule = child(4, 3, 1, std::nullopt, QStringLiteral("No new hires"), {}, CardOrigin::User);
    rule.decided = true;
    rule.kind = CardKind::Decision;
    rule.contextScope = ContextScope::deck();
    for (const Card& c : { root, first, rule })
        deck.cards.insert(c.id, c);
    Card second = child(3, 2, 2, std::nullopt, QStringLiteral("Start with short edits"));
    // Compiled once root, first and the decision are in but before second itself is inserted. The
    // decision has deck scope, so editing it later changes the outcome, as the stale test relies
    // on.
    second.contextReceipt = compiled(deck, { testId(2) });
    deck.cards.insert(second.id, second);
    // One past the highest serial used, 3.
    deck.nextSerial = 4;
    return deck;
}

TEST(Rebase, ReceiptsThatWereFreshStayFreshUnderNewIds)
{
    const Project deck = answeredDeck();
    // These assertions check the premise: the receipt has dependencies and is fresh before
    // exchange, so the checks after reidentifying test something.
    ASSERT_FALSE(deck.cards.find(testId(3))->contextReceipt->dependencies.isEmpty());
    ASSERT_TRUE(StalenessCheck(deck).of(*deck.cards.find(testId(3))).isEmpty());

    const Project result = Exchange::reidentified(deck);
    const Card& answer = cardBySerial(result.cards, 2);
    EXPECT_FALSE(answer.staleDependencies.has_value());
    EXPECT_TRUE(StalenessCheck(result).of(answer).isEmpty());
    // Each dependency, looked up by its new card id, must carry that new card's current revision.
    for (const ContextDependency& dependency : answer.contextReceipt->dependencies)
        EXPECT_EQ(dependency.revision, CardRevision::of(*result.cards.find(dependency.cardID)));
    // The policy revision must equal a fresh compile on the new deck for the first answer, which
    // has serial 1.
    EXPECT_EQ(answer.contextReceipt->policyRevision,
        compiled(result, { cardBySerial(result.cards, 1).id }).policyRevision);
}

TEST(Rebase, WhatWasAlreadyStaleStaysStale)
{
    Project deck = answeredDeck();
    // Editing card 2 and the decision after the receipt was compiled makes card 3's receipt stale
    // before exchange.
    deck.cards.update(
        testId(2), [](Card& card) { card.title = QStringLiteral("Clients ask for animation"); });
    deck.cards.update(testId(4), [](Card& card) { card.title = QStringLiteral("Hire one editor"); });
    const ContextReceipt original = *deck.cards.find(testId(3))->contextReceipt;

    const Project result = Exchange::reidentified(deck);
    const Card& answer = cardBySerial(result.cards, 2);
    const QUuid first = cardBySerial(result.cards, 1).id;
    ASSERT_TRUE(answer.staleDependencies.has_value());
    EXPECT_TRUE(answer.staleDependencies->contains(first));
    // Dependencies are paired by position. The entry for the edited card must keep its old
    // revision, not take the revision of its new copy.
    for (qsizetype i = 0; i < original.dependencies.size(); ++i) {
        if (answer.contextReceipt->dependencies[i].cardID == first) {
            EXPECT_EQ(answer.contextReceipt->dependencies[i].revision, original.dependencies[i].revision);
        }
    }
    EXPECT_EQ(answer.contextReceipt->policyRevision, original.policyRevision)
        << "the decision changed, so the recorded policy no longer held";
}

// With no original, rebaseCard leaves the receipt as it is. The made-up stale list is recomputed,
// and because card 3's receipt is fresh, the list becomes unset rather than empty.
TEST(Rebase, WithoutAnOriginalOnlyStalenessIsRecomputed)
{
    const Project deck = answeredDeck();
    Card answer = *deck.cards.find(testId(3));
    answer.staleDependencies = QList<QUuid> { testId(2) };
    const Card result = Exchange::rebaseCard(answer, nullptr, deck, deck);
    EXPECT_EQ(result.contextReceipt, answer.contextReceipt);
    EXPECT_FALSE(result.staleDependencies.has_value());

    Card plain = *deck.cards.find(testId(2));
    plain.staleDependencies = QList<QUuid> { testId(4) };
    // A card with no receipt keeps a non-empty stale list as given, while an empty list becomes
    // unset.
    EXPECT_EQ(Exchange::rebaseCard(plain, nullptr, deck, deck).staleDependencies, plain.staleDependencies)
        << "a card without receipts keeps its own list";
    plain.staleDependencies = QList<QUuid> {};
    EXPECT_FALSE(Exchange::rebaseCard(plain, nullptr, deck, deck).staleDependencies.has_value());
}

// When the recorded policy revision is empty, rebased keeps whatever policy the new receipt
// carries. With no original the receipt comes back unchanged, and no receipt stays no receipt.
TEST(Rebase, AnEmptyPolicyRevisionStaysAsItCame)
{
    const Project deck = answeredDeck();
    ContextReceipt original = *deck.cards.find(testId(3))->contextReceipt;
    original.policyRevision.clear();
    ContextReceipt receipt = original;
    receipt.policyRevision = QStringLiteral("from re-identification");
    EXPECT_EQ(Exchange::rebased(receipt, original, deck, deck)->policyRevision, receipt.policyRevision);
    EXPECT_EQ(Exchange::rebased(receipt, std::nullopt, deck, deck), receipt);
    EXPECT_EQ(Exchange::rebased(std::nullopt, original, deck, deck), std::nullopt);
}

TEST(Rebase, AttemptsPairByPositionAndExtraAttemptsKeepTheirReceipt)
{
    const Project deck = answeredDeck();
    const ContextReceipt fresh = compiled(deck, { testId(2) });
    ContextReceipt outdated = fresh;
    for (ContextDependency& dependency : outdated.dependencies)
        dependency.revision = QStringLiteral("unrelated");

    BuildRun leaf = run(BuildRun::Status::Done, QStringLiteral("s-2"));
    leaf.contextReceipt = outdated;
    BuildRun middle = leaf;
    middle.attempts = QList<BuildAttempt> { BuildAttempt::keepingNested(testId(311), leaf) };
    BuildRun top = leaf;
    top.attempts = QList<BuildAttempt> { BuildAttempt::keepingNested(testId(310), middle),
        BuildAttempt::keepingNested(testId(312), leaf) };

    BuildRun originalMiddle = leaf;
    originalMiddle.contextReceipt = fresh;
    BuildRun originalLeaf = originalMiddle;
    originalMiddle.attempts = QList<BuildAttempt> { BuildAttempt::keepingNested(testId(311), originalLeaf) };
    BuildRun original = originalLeaf;
    original.attempts = QList<BuildAttempt> { BuildAttempt::keepingNested(testId(310), originalMiddle) };

    // Attempts pair by index. top pairs with original, its first attempt with originalMiddle, and
    // the nested attempt with originalLeaf, so all three take fresh dependencies. The second
    // attempt has no partner, so it keeps the outdated receipt and id 312.
    const BuildRun result = Exchange::rebaseRun(top, &original, deck, deck);
    EXPECT_EQ(result.contextReceipt->dependencies, fresh.dependencies);
    const BuildRun& rebasedMiddle = result.attempts->at(0).run();
    EXPECT_EQ(rebasedMiddle.contextReceipt->dependencies, fresh.dependencies);
    EXPECT_EQ(rebasedMiddle.attempts->at(0).run().contextReceipt->dependencies, fresh.dependencies);
    EXPECT_EQ(result.attempts->at(1).run().contextReceipt, outdated) << "the original has no second attempt";
    EXPECT_EQ(result.attempts->at(1).id, testId(312));
}

TEST(Rebase, WaypointsOutsideTheSourceAreLeftAlone)
{
    const Project deck = sampleDeck();
    const Waypoint waypoint = deck.waypoints->at(0);
    // The index points into the source deck's waypoints. Index 1 is past the single waypoint, and
    // a source with no waypoints has nothing to pair with, so both calls return the waypoint
    // unchanged.
    EXPECT_EQ(Exchange::rebaseWaypoint(waypoint, 1, deck, {}), waypoint);
    Project bare = deck;
    bare.waypoints.reset();
    EXPECT_EQ(Exchange::rebaseWaypoint(waypoint, 0, bare, {}), waypoint);
}

TEST(Rebase, ThinkingHoldsTheStateAndNothingElse)
{
    const Project deck = sampleDeck();
    const WaypointState& state = deck.waypoints->at(0).state;
    // thinking builds an untitled deck from a waypoint state alone. Its cards, links, constraints,
    // goal, comparisons and landings are copied, and waypoints and workspace stay unset.
    const Project thinking = Exchange::thinking(state);
    EXPECT_EQ(thinking.name, QStringLiteral("Untitled"));
    EXPECT_EQ(thinking.cards, state.cards);
    EXPECT_EQ(thinking.links, state.links);
    EXPECT_EQ(thinking.constraints, state.constraints);
    EXPECT_EQ(thinking.goal, state.goal);
    EXPECT_EQ(thinking.comparisons, state.comparisons);
    EXPECT_EQ(thinking.landings, state.landings);
    EXPECT_FALSE(thinking.waypoints || thinking.workspace);
}

} // namespace
} // namespace qh
