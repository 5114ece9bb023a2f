/*
 * Tests StalenessCheck, which compares a ContextCompiler receipt against the deck as it now
 * stands. It lists the ids of cards the receipt depended on that have since changed, plus policy
 * cards and the root when the policy has changed. The Answered fixture compiles a receipt for the
 * `soil` card when it is built. Each case then edits the deck and compares the stale ids. Expected
 * lists are sorted with ContextRoutes::idTextLess. Further tests cover receipts with no policy
 * revision, repeated dependencies, which receipt stands for a card, and reuse of one check across
 * cards.
 */
#include "Context/ContextCompiler.h"
#include "Context/ContextRoutes.h"
#include "Context/StalenessCheck.h"

#include "ContextDeck.h"

#include <gtest/gtest.h>

#include <functional>

namespace qh {
namespace {

using test::ContextDeck;

// A root with a deck rule, a path to an answer card, and another branch with its own
// path-scoped rule. The answer's receipt is compiled as the deck stands.
struct Answered {
    // This member must be declared first: the cards below are made from it in declaration order.
    ContextDeck deck;
    Card root = deck.root(u"Plan a garden"_qs);
    Card rule = deck.rule(u"No pesticides"_qs, root.id, std::nullopt);
    Card beds = deck.walk(root.id, u"Where?"_qs, u"Raised beds"_qs);
    Card soil = deck.walk(beds.id, u"What soil?"_qs, u"Loam and compost"_qs);
    Card other = deck.walk(root.id, u"Or pots?"_qs, u"Pots"_qs);
    Card otherRule = deck.rule(u"Terracotta only"_qs, other.id, ContextScope::path(other.id));
    // The receipt is declared last, so it is compiled only after every card and rule exists.
    ContextReceipt receipt = compileFor(soil.id);

    ContextReceipt compileFor(const QUuid& id) const
    {
        return ContextCompiler::compile(deck.project, ContextRequest { .cardID = id }).receipt;
    }

    // Checks the receipt stored at construction against the deck's current contents.
    QList<QUuid> stale() const { return StalenessCheck(deck.project).of(receipt); }
};

TEST(Staleness, AfterEachKindOfChange)
{
    struct Case {
        const char* change;
        // `apply` returns the expected ids itself because some of them, such as a new decision's,
        // only exist after the edit.
        std::function<QList<QUuid>(Answered&)> apply; // returns the expected list
    };
    const Case cases[] = {
        { "nothing", [](Answered&) { return QList<QUuid> {}; } },
        { "the answer's parent edited",
            [](Answered& a) {
                a.deck.change(a.beds.id, [](Card& c) { c.body = u"Cedar beds"_qs; });
                return QList<QUuid> { a.beds.id };
            } },
        { "the parent moved and given doors",
            [](Answered& a) {
                // Moving the card and adding doors are expected not to count as changes to its
                // content.
                a.deck.change(a.beds.id, [](Card& c) {
                    c.x += 300;
                    c.doors.append(Door { ContextDeck::idNumber(900), u"More?"_qs, {}, false, {} });
                });
                return QList<QUuid> {};
            } },
        { "a dependency deleted, which also cuts the lineage and so changes the policy",
            [](Answered& a) {
                a.deck.project.cards.remove(a.beds.id);
                // Removing `beds` cuts soil off from the root. The policy then changes, so the
                // root and the deck rule are listed along with the deleted card.
                QList<QUuid> expected { a.root.id, a.rule.id, a.beds.id };
                std::sort(expected.begin(), expected.end(), ContextRoutes::idTextLess);
                return expected;
            } },
        { "the deck's ground rules changed: every policy card in scope and the root",
            [](Answered& a) {
                // Changing the ground rules flags the root and the deck-wide rule. The other
                // branch's path rule is not in scope for soil, so it is left out.
                a.deck.project.constraints = u"Water at dawn"_qs;
                QList<QUuid> expected { a.root.id, a.rule.id };
                std::sort(expected.begin(), expected.end(), ContextRoutes::idTextLess);
                return expected;
            } },
        { "a rule on another branch edited",
            [](Answered& a) {
                a.deck.change(a.otherRule.id, [](Card& c) { c.body = u"Glazed too"_qs; });
                return QList<QUuid> {};
            } },
        { "a new decision in scope",
            [](Answered& a) {
                // Only a decided card counts as policy, so the new card is marked decided after it
                // is added under the root.
                const Card decision = a.deck.add(u"Start in March"_qs, {}, a.root.id);
                a.deck.change(decision.id, [](Card& c) { c.decided = true; });
                QList<QUuid> expected { a.root.id, a.rule.id, decision.id };
                std::sort(expected.begin(), expected.end(), ContextRoutes::idTextLess);
                return expected;
            } },
    };
    for (const Case& c : cases) {
        Answered a;
        const QList<QUuid> expected = c.apply(a);
        EXPECT_EQ(a.stale(), expected) << c.change;
    }
}

TEST(Staleness, ReceiptsWithoutPolicyAndRepeatedDependencies)
{
    Answered a;
    ContextReceipt receipt;
    // A default receipt has no dependencies and no policy revision, so nothing can be stale.
    EXPECT_TRUE(StalenessCheck(a.deck.project).of(receipt).isEmpty());

    // Older receipts carry no policy revision: only their dependencies count.
    a.receipt.policyRevision.clear();
    a.deck.project.constraints = u"Water at dawn"_qs;
    EXPECT_TRUE(a.stale().isEmpty());

    const QUuid gone = ContextDeck::idNumber(950);
    // `gone` is listed twice with different values. It must appear once in the result, and the
    // unchanged `soil` is flagged as well because its recorded value no longer matches.
    a.receipt.dependencies = { ContextDependency { gone, u"x"_qs }, ContextDependency { a.soil.id, u"x"_qs },
        ContextDependency { gone, u"y"_qs } };
    EXPECT_EQ(a.stale(), (QList<QUuid> { a.soil.id, gone }));
}

// Shows which source `of(card)` uses for a card. Stored stale dependencies are returned when the
// card has no receipt. A build run's receipt overrides them. The card's own receipt overrides the
// build's. A reviewed receipt overrides the card's receipt.
TEST(Staleness, CardsAreJudgedByTheReceiptThatStandsForThem)
{
    Answered a;
    const ContextReceipt current = a.receipt;
    a.deck.change(a.beds.id, [](Card& c) { c.body = u"Cedar beds"_qs; });
    // Compiled after `beds` was edited, this receipt matches the current deck, so judging by it
    // finds nothing stale.
    const ContextReceipt reviewed = a.compileFor(a.soil.id);

    Card card = a.deck.card(a.soil.id);
    card.staleDependencies = QList<QUuid> { ContextDeck::idNumber(960) };
    // Id 960 names no card in the deck, and it is returned exactly as stored.
    EXPECT_EQ(StalenessCheck(a.deck.project).of(card), card.staleDependencies.value());

    BuildRun run;
    run.contextReceipt = current;
    card.build = run;
    // The stored stale list is still set, yet the build's receipt is used, and it sees the edit to
    // `beds`.
    EXPECT_EQ(StalenessCheck(a.deck.project).of(card), QList<QUuid> { a.beds.id });
    card.contextReceipt = reviewed;
    EXPECT_TRUE(StalenessCheck(a.deck.project).of(card).isEmpty());
    card.contextReceipt = current;
    card.reviewedReceipt = reviewed;
    EXPECT_TRUE(StalenessCheck(a.deck.project).of(card).isEmpty());
}

// A single StalenessCheck judges two cards in turn. Soil's fresh receipt finds nothing. Other's
// receipt flags the root, the deck rule and its edited path rule. The last line checks that a
// reused check gives the same answer as a new one.
TEST(Staleness, OneCheckServesEveryCardOfADeck)
{
    Answered a;
    a.deck.change(a.soil.id, [&](Card& c) { c.contextReceipt = a.receipt; });
    const ContextReceipt otherReceipt = a.compileFor(a.other.id);
    a.deck.change(a.other.id, [&](Card& c) { c.contextReceipt = otherReceipt; });
    a.deck.change(a.otherRule.id, [](Card& c) { c.title = u"Terracotta or glazed"_qs; });
    StalenessCheck check(a.deck.project);
    EXPECT_TRUE(check.of(a.deck.card(a.soil.id)).isEmpty());
    QList<QUuid> expected { a.root.id, a.rule.id, a.otherRule.id };
    std::sort(expected.begin(), expected.end(), ContextRoutes::idTextLess);
    EXPECT_EQ(check.of(a.deck.card(a.other.id)), expected);
    EXPECT_EQ(check.of(a.deck.card(a.other.id)), StalenessCheck(a.deck.project).of(a.deck.card(a.other.id)));
}

} // namespace
} // namespace qh
