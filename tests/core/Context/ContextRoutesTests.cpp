/*
 * Tests ContextRoutes: lineage walks that list each card once with ancestors before descendants,
 * the rules by which a context scope or a harness goal applies, the quoted door text for a dealt
 * card, and folder comparison across relative segments and links. Each lineage call builds a fresh
 * DeckIndex over the deck's current project, so edits made with change are seen by the next call.
 */
#include "Context/ContextRoutes.h"

#include "core/TestDecks.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace qh {
namespace {

using test::GrowingDeck;
using test::testId;

// Keeps the order lineage returned, so each expectation checks order as well as membership.
QStringList cardTitles(const QList<const Card*>& cards)
{
    QStringList result;
    for (const Card* card : cards)
        result.append(card->title);
    return result;
}

TEST(ContextLineage, ParentChainsComeFirstAndEveryCardOnce)
{
    GrowingDeck deck;
    const Card root = deck.root(u"root"_qs);
    const Card a = deck.add(u"A"_qs, {}, root.id);
    const Card b = deck.add(u"B"_qs, {}, a.id);
    const Card c = deck.add(u"C"_qs, {}, root.id);
    const Project& p = deck.project;
    // No starting cards yields an empty list.
    EXPECT_EQ(cardTitles(ContextRoutes::lineage(DeckIndex(p), {})), QStringList {});
    EXPECT_EQ(cardTitles(ContextRoutes::lineage(DeckIndex(p), { b.id })), (QStringList { "root", "A", "B" }));
    // A repeated id and an id with no card add nothing, so the result matches the single-id case.
    EXPECT_EQ(cardTitles(ContextRoutes::lineage(DeckIndex(p), { b.id, b.id, testId(999) })),
        (QStringList { "root", "A", "B" }));
    // C shares root with B, so only C itself follows B's chain.
    EXPECT_EQ(cardTitles(ContextRoutes::lineage(DeckIndex(p), { b.id, c.id })),
        (QStringList { "root", "A", "B", "C" }));
}

// Expected order: S's parent chain (root, P), then the X join with its own chain (XP, X), then Y,
// whose parent XP is already listed, and S last.
TEST(ContextLineage, JoinedInputsFollowTheParentInIdTextOrder)
{
    GrowingDeck deck;
    const Card root = deck.root(u"root"_qs);
    const Card p = deck.add(u"P"_qs, {}, root.id);
    const Card xParent = deck.add(u"XP"_qs, {}, root.id);
    const Card x = deck.add(u"X"_qs, {}, xParent.id); // made before Y, so its id text sorts first
    const Card y = deck.add(u"Y"_qs, {}, xParent.id);
    const Card z = deck.add(u"Z"_qs);
    const Card s = deck.add(u"S"_qs, {}, p.id, CardOrigin::Synthesis);
    // Stored in the opposite order; the walk orders joins by the text of their source id.
    deck.link(y.id, s.id, LinkKind::Synthesis);
    deck.link(x.id, s.id, LinkKind::Bridge);
    // Z never appears in the expected list, so this User link is not followed as a join, unlike
    // the Synthesis and Bridge links.
    deck.link(z.id, s.id, LinkKind::User);
    EXPECT_EQ(cardTitles(ContextRoutes::lineage(DeckIndex(deck.project), { s.id })),
        (QStringList { "root", "P", "XP", "X", "Y", "S" }));
}

TEST(ContextLineage, CyclesAndMissingParentsEndTheWalk)
{
    GrowingDeck deck;
    const Card a = deck.add(u"A"_qs);
    const Card b = deck.add(u"B"_qs, {}, a.id);
    // A and B now name each other as parent; the walk from A reaches B, finds A already visited
    // and stops, giving B then A.
    deck.change(a.id, [&](Card& card) { card.parentID = b.id; });
    EXPECT_EQ(
        cardTitles(ContextRoutes::lineage(DeckIndex(deck.project), { a.id })), (QStringList { "B", "A" }));
    // The parent id has no card, so the walk ends at the orphan itself.
    const Card orphan = deck.add(u"orphan"_qs, {}, testId(500));
    EXPECT_EQ(
        cardTitles(ContextRoutes::lineage(DeckIndex(deck.project), { orphan.id })), QStringList { "orphan" });
}

TEST(ContextLineage, DeepChainsDoNotExhaustTheStack)
{
    GrowingDeck deck;
    Card last = deck.root(u"root"_qs);
    for (int i = 0; i < 12000; ++i)
        last = deck.add(u"step"_qs, {}, last.id);
    // 12000 steps plus the root gives 12001 cards, one per chain link.
    EXPECT_EQ(ContextRoutes::lineage(DeckIndex(deck.project), { last.id }).size(), 12001);
}

TEST(ContextScopes, ApplyByKindAndOwner)
{
    const QUuid anchor = testId(1);
    const QUuid ancestor = testId(2);
    const QUuid elsewhere = testId(3);
    const QSet<QUuid> anchors { anchor };
    const QSet<QUuid> lineage { anchor, ancestor };
    struct Case {
        std::optional<ContextScope> scope;
        bool applies;
    };
    // No scope or a Deck scope always applies, whatever the owner; Path needs its owner in the
    // lineage; Run needs its owner among the anchors; Path or Run with no owner never applies.
    const Case cases[] = {
        { std::nullopt, true },
        { ContextScope::deck(), true },
        { ContextScope { ContextScope::Kind::Deck, elsewhere }, true },
        { ContextScope::path(ancestor), true },
        { ContextScope::path(elsewhere), false },
        { ContextScope::run(anchor), true },
        { ContextScope::run(ancestor), false }, // in the lineage but no anchor
        { ContextScope { ContextScope::Kind::Path, std::nullopt }, false },
        { ContextScope { ContextScope::Kind::Run, std::nullopt }, false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(ContextRoutes::applies(c.scope, anchors, lineage), c.applies);

    Card card;
    // A card with no scope is labelled as deck-wide.
    EXPECT_EQ(ContextRoutes::scopeLabel(card), u"This deck"_qs);
    card.contextScope = ContextScope::run(anchor);
    EXPECT_EQ(ContextRoutes::scopeLabel(card), u"This run"_qs);
}

TEST(ContextScopes, GoalAppliesByAnchorThenRunsThenOperation)
{
    HarnessGoal goal;
    const QSet<QUuid> route { testId(1) };
    // With no anchor or runs set, the goal applies only to the Goal operation.
    EXPECT_TRUE(ContextRoutes::goalApplies(goal, route, ContextOperation::Goal));
    EXPECT_FALSE(ContextRoutes::goalApplies(goal, route, ContextOperation::Build));
    goal.runCardIDs = { testId(2), testId(1) };
    // Once a run card lies on the route, the goal applies to Build too.
    EXPECT_TRUE(ContextRoutes::goalApplies(goal, route, ContextOperation::Build));
    goal.anchorCardID = testId(3); // the anchor decides alone
    // An anchor off the route makes the goal fail even for Goal, although testId(1) is still a run
    // card on the route.
    EXPECT_FALSE(ContextRoutes::goalApplies(goal, route, ContextOperation::Goal));
}

TEST(ContextScopes, ChosenRouteNamesTheDoorStillOnTheParent)
{
    GrowingDeck deck;
    const Card root = deck.root(u"root"_qs);
    const Card child = deck.walk(root.id, u"What about \"quiet\" hours?"_qs, u"Quiet hours"_qs);
    EXPECT_EQ(ContextRoutes::chosenRoute(root, deck.project), QString());
    // The door label is wrapped in quotes as is; its own quotes are not escaped.
    EXPECT_EQ(ContextRoutes::chosenRoute(child, deck.project),
        u"The person chose: \"What about \"quiet\" hours?\"\n"_qs);
    deck.change(root.id, [](Card& card) { card.doors.clear(); });
    // Without the door on the parent, nothing is reported, even though the child still records
    // which door it came through.
    EXPECT_EQ(ContextRoutes::chosenRoute(child, deck.project), QString());
}

TEST(ContextScopes, SameFolderStandardisesAndResolvesLinks)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString site = dir.filePath(u"site"_qs);
    ASSERT_TRUE(QDir().mkpath(site + u"/src"_qs));
    ASSERT_TRUE(QFile::link(site, dir.filePath(u"alias"_qs)));
    // The ".." segment and trailing slash are resolved away before comparing.
    EXPECT_TRUE(ContextRoutes::sameFolder(site, site + u"/src/../"_qs));
    EXPECT_TRUE(ContextRoutes::sameFolder(site, dir.filePath(u"alias"_qs)));
    // Paths that do not exist yet still match when their existing parent resolves to the same
    // folder.
    EXPECT_TRUE(ContextRoutes::sameFolder(dir.filePath(u"alias/not-yet"_qs), site + u"/not-yet"_qs));
    EXPECT_FALSE(ContextRoutes::sameFolder(site, site + u"/src"_qs));
}

} // namespace
} // namespace qh
