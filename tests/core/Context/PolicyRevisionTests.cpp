/*
 * Tests that PolicyRevision::of, a string computed from a DeckIndex, a list of anchor cards, an
 * operation and an optional door, changes when something binding the step changes and stays the
 * same otherwise. The Branches fixture builds a root with two branches. It adds a deck-wide rule,
 * a rule scoped to the right branch's path, and a build card under the left leaf. Each test builds
 * a fresh fixture, takes a revision, edits the deck, and compares the two revisions. The
 * WaypointSummary tests check the one-line-per-card text, that a cached summary is dropped when a
 * card changes, and that the text survives a full cache.
 */
#include "Context/ContextRoutes.h"
#include "Context/WaypointSummary.h"

#include "Context/PolicyRevision.h"
#include "ContextDeck.h"

#include <gtest/gtest.h>

#include <functional>

namespace qh {
namespace {

using test::ContextDeck;

// Two branches under a root: the step stands on "left leaf"; "right" is another branch.
struct Branches {
    // This member must be declared first. The members below are initialised from it in declaration
    // order, and each call adds a card to its project.
    ContextDeck deck;
    Card root = deck.root(u"Plan a festival"_qs);
    Card left = deck.walk(root.id, u"Which weekend?"_qs, u"Left"_qs);
    Card leaf = deck.walk(left.id, u"Which stage?"_qs, u"Left leaf"_qs);
    Card right = deck.walk(root.id, u"Which town?"_qs, u"Right"_qs);
    // The rule is scoped to the path through `right`, so it is expected to bind only steps on that
    // branch, not the left leaf.
    Card rightRule = deck.rule(u"Only local bands"_qs, right.id, ContextScope::path(right.id));
    // With no scope given, the rule is treated as deck-wide. The cases below expect an edit to it
    // to change the leaf's revision.
    Card deckRule = deck.rule(u"Free entry"_qs, root.id, std::nullopt);
    // A Build-origin card under the leaf. Run-scoped decisions name it as their run.
    Card runCard = deck.add(u"Build the site"_qs, {}, leaf.id, CardOrigin::Build);

    // A fresh DeckIndex is built on every call, so the revision always reflects the deck as it
    // stands after an edit. The defaults give an Explore revision with no door.
    QString revision(const QList<QUuid>& anchors, ContextOperation operation = ContextOperation::Explore,
        const std::optional<QUuid>& door = {}) const
    {
        return PolicyRevision::of(DeckIndex(deck.project), anchors, operation, door);
    }
};

TEST(PolicyRevision, ChangesWithWhatBindsTheStepAndNothingElse)
{
    // `changesLeaf` holds whether the leaf's revision is expected to differ after `apply`.
    struct Case {
        const char* change;
        std::function<void(Branches&)> apply;
        bool changesLeaf;
    };
    // The link cases show that kind and direction both count. A Bridge ending on `left`, which is
    // on the leaf's lineage, changes the revision. A User link to the same card does not. A Bridge
    // from `left` to `right` ends off the lineage, so it does not count either.
    const Case cases[] = {
        { "edit a deck rule",
            [](Branches& b) { b.deck.change(b.deckRule.id, [](Card& c) { c.body = u"x"_qs; }); }, true },
        { "edit a rule on another branch",
            [](Branches& b) { b.deck.change(b.rightRule.id, [](Card& c) { c.body = u"x"_qs; }); }, false },
        { "confirm a run-scoped decision elsewhere",
            [](Branches& b) {
                b.deck.change(b.right.id, [&](Card& c) {
                    c.decided = true;
                    // The decision is scoped to the run of `runCard`. The leaf is not on that run,
                    // so the leaf's revision must stay the same.
                    c.contextScope = ContextScope::run(b.runCard.id);
                });
            },
            false },
        { "the deck's ground rules", [](Branches& b) { b.deck.project.constraints = u"Be kind"_qs; }, true },
        { "the starting thought",
            [](Branches& b) { b.deck.change(b.root.id, [](Card& c) { c.title = u"x"_qs; }); }, true },
        { "a bridge into the lineage",
            [](Branches& b) { b.deck.link(b.right.id, b.left.id, LinkKind::Bridge); }, true },
        { "a user link into the lineage",
            [](Branches& b) { b.deck.link(b.right.id, b.left.id, LinkKind::User); }, false },
        { "a bridge outside the lineage",
            [](Branches& b) { b.deck.link(b.left.id, b.right.id, LinkKind::Bridge); }, false },
        { "relabel the door walked on the path",
            [](Branches& b) {
                // Left's first door is the one this case treats as walked to reach the leaf. Only
                // its label changes.
                b.deck.change(b.left.id, [](Card& c) { c.doors[0].label = u"Which stage now?"_qs; });
            },
            true },
        { "edit the leaf itself",
            [](Branches& b) { b.deck.change(b.leaf.id, [](Card& c) { c.body = u"x"_qs; }); }, false },
        { "a goal anchored off the lineage",
            [](Branches& b) {
                HarnessGoal goal;
                goal.anchorCardID = b.right.id;
                b.deck.project.goal = goal;
            },
            false },
    };
    // Each case gets a new fixture, so no edit leaks into the next case. Only whether the string
    // changed is checked, not its content.
    for (const Case& c : cases) {
        Branches b;
        const QString before = b.revision({ b.leaf.id });
        c.apply(b);
        EXPECT_EQ(b.revision({ b.leaf.id }) != before, c.changesLeaf) << c.change;
    }
}

// The same run-scoped decision is checked from both sides: it binds the build card whose run it
// names, and it leaves a step elsewhere unchanged.
TEST(PolicyRevision, RunScopedDecisionsBindOnlyStepsOnTheirRun)
{
    Branches b;
    const QString onRun = b.revision({ b.runCard.id });
    const QString onLeaf = b.revision({ b.leaf.id });
    b.deck.change(b.right.id, [&](Card& c) {
        c.decided = true;
        c.contextScope = ContextScope::run(b.runCard.id);
    });
    EXPECT_NE(b.revision({ b.runCard.id }), onRun);
    EXPECT_EQ(b.revision({ b.leaf.id }), onLeaf);
}

// The goal's status and run list leave the revision alone, but its acceptance criteria change it.
// A door id that no card has gives the same revision as passing no door. A door that really exists
// on the leaf does change the revision.
TEST(PolicyRevision, GoalStatusAndUnknownDoorsLeaveItAlone)
{
    Branches b;
    HarnessGoal goal;
    goal.id = ContextDeck::idNumber(600);
    goal.title = u"Launch"_qs;
    goal.anchorCardID = b.left.id;
    b.deck.project.goal = goal;
    const QString withGoal = b.revision({ b.leaf.id });
    b.deck.project.goal->status = HarnessGoal::Status::Completed;
    b.deck.project.goal->runCardIDs = { b.runCard.id };
    EXPECT_EQ(b.revision({ b.leaf.id }), withGoal);
    b.deck.project.goal->acceptanceCriteria = { u"Tickets sell"_qs };
    EXPECT_NE(b.revision({ b.leaf.id }), withGoal);

    EXPECT_EQ(b.revision({ b.leaf.id }, ContextOperation::Explore, ContextDeck::idNumber(999)),
        b.revision({ b.leaf.id }));
    const QUuid door = ContextDeck::idNumber(998);
    b.deck.change(b.leaf.id, [&](Card& c) {
        // The door is added to the leaf, so id 998 now names a real door, unlike 999 above.
        c.doors.append(Door { door, u"Who plays?"_qs, {}, false, {} });
    });
    EXPECT_NE(b.revision({ b.leaf.id }, ContextOperation::Explore, door), b.revision({ b.leaf.id }));
}

TEST(PolicyRevision, TheOrderOfStoredBridgesDoesNotCount)
{
    Branches b;
    // The two links use different kinds, so the test shows that stored order is ignored across
    // kinds as well.
    const Link first = b.deck.link(b.right.id, b.leaf.id, LinkKind::Bridge);
    const Link second = b.deck.link(b.rightRule.id, b.leaf.id, LinkKind::Synthesis);
    const QString stored = b.revision({ b.leaf.id });
    // The stored links are replaced by the same two links in reverse order.
    b.deck.project.links = { second, first };
    EXPECT_EQ(b.revision({ b.leaf.id }), stored);
}

TEST(WaypointSummary, OneLinePerCardAndRebuiltWhenACardChanges)
{
    ContextDeck deck;
    const Card root = deck.root(u"root"_qs);
    // `longBody` is 40 words. The expected summary keeps the first 35 words of the AI card plus an
    // ellipsis, and keeps the user-written card's 40 words whole.
    const QString longBody = QStringLiteral("word ").repeated(40).trimmed();
    const Card ai = deck.walk(root.id, u"Next?"_qs, u"AI step"_qs, longBody);
    const Card own = deck.add(u"Own step"_qs, longBody, ai.id, CardOrigin::User);
    const DeckIndex index(deck.project);
    const QList<const Card*> cards { index.card(ai.id), index.card(own.id) };
    const QString summary = WaypointSummary::of(cards, deck.project);
    // The first line comes from the door label on the AI card's walk. Cards are tagged c1 and c2
    // by their serials. The AI and user cards get different caveats.
    EXPECT_EQ(summary,
        u"The person chose: \"Next?\"\n[c1] AI step \u2014 Earlier AI excerpt (may omit qualifications; not "
        u"evidence or "
        "agreement): "_qs
            + QStringLiteral("word ").repeated(35).trimmed()
            + u"\u2026\n[c2] Own step \u2014 Earlier user-written "
              "material (not automatically confirmed): "_qs
            + longBody);
    // The first `of` call is expected to store the summary, so the same cards are now cached and a
    // second call gives identical text.
    EXPECT_TRUE(WaypointSummary::isCached(cards, deck.project));
    EXPECT_EQ(WaypointSummary::of(cards, deck.project), summary);

    deck.change(own.id, [](Card& c) { c.body = u"Changed"_qs; });
    // A new index is needed so the card pointers show the edited body. The old pointers would
    // still carry the old card.
    const DeckIndex changed(deck.project);
    const QList<const Card*> edited { changed.card(ai.id), changed.card(own.id) };
    EXPECT_FALSE(WaypointSummary::isCached(edited, deck.project));
    // The summary is rebuilt from the changed card, so the user line now ends with the new body.
    EXPECT_TRUE(WaypointSummary::of(edited, deck.project).endsWith(u"confirmed): Changed"_qs));
}

TEST(WaypointSummary, AFullCacheRebuildsTheSameText)
{
    ContextDeck deck;
    const Card root = deck.root(u"root"_qs);
    QList<Card> cards;
    // Summarising `cacheLimit + 1` distinct cards gives more entries than the cache can hold.
    // Asking for card 0 again must still give its original text.
    for (int i = 0; i < WaypointSummary::cacheLimit + 1; ++i)
        cards.append(deck.add(u"card %1"_qs.arg(i), u"body"_qs, root.id));
    const DeckIndex index(deck.project);
    const QString first = WaypointSummary::of({ index.card(cards[0].id) }, deck.project);
    for (const Card& card : cards)
        WaypointSummary::of({ index.card(card.id) }, deck.project);
    EXPECT_EQ(WaypointSummary::of({ index.card(cards[0].id) }, deck.project), first);
}

} // namespace
} // namespace qh
