/*
 * Tests the tree queries on a Project, where each card names its parent, and removeCard, which
 * deletes a card's subtree together with what refers to it. Decks come from deckOf or from
 * chainOf, a straight line of cards, and results are compared as serial lists through serialsOf or
 * as id sets through idsOf. The cases cover missing parents, ordering by serial, hiding by
 * collapse, link-driven focus families, layout bounds, walks capped on very deep chains and on
 * cycles, and removal leaving unchanged cards shared with an earlier copy.
 */
#include "core/TestDecks.h"

#include "Model/Project.h"

#include <gtest/gtest.h>

namespace qh {
namespace {

using test::cardAt;
using test::deckOf;
using test::serialsOf;
using test::testId;
using test::testTime;

// Turns serials into the set of their test ids, to compare against the set-valued queries.
QSet<QUuid> idsOf(std::initializer_list<int> serials)
{
    QSet<QUuid> ids;
    for (int serial : serials)
        ids.insert(testId(serial));
    return ids;
}

// A chain of `length` cards, each hanging from the one before; serial 0 at the top.
Project chainOf(int length)
{
    // Starts empty and inserts directly; the loop passes serial - 1 as each parent, so card 0 is
    // given -1, and nextSerial is set by hand to the chain length.
    Project project = deckOf({});
    for (int serial = 0; serial < length; ++serial) {
        const Card card = cardAt(serial, serial - 1);
        project.cards.insert(card.id, card);
    }
    project.nextSerial = length;
    return project;
}

TEST(TreeQueries, PathRunsFromTheTopDownToTheCard)
{
    // Card 3 names parent 42, which has no card, so its path is just itself; an id with no card
    // gives an empty path.
    const Project project = deckOf({ cardAt(0), cardAt(1, 0), cardAt(2, 1), cardAt(3, 42) });
    EXPECT_EQ(serialsOf(project.path(testId(2))), (QList<qint64> { 0, 1, 2 }));
    EXPECT_EQ(serialsOf(project.path(testId(0))), (QList<qint64> { 0 }));
    EXPECT_EQ(serialsOf(project.path(testId(3))), (QList<qint64> { 3 })); // parent missing
    EXPECT_TRUE(project.path(testId(77)).isEmpty());
}

TEST(TreeQueries, ChildrenAndDescendantsFollowSerials)
{
    // R(1) has A(2) and B(3); A has C(4). A card of the missing parent 42 is its child.
    const Project project
        = deckOf({ cardAt(1), cardAt(3, 1), cardAt(4, 2), cardAt(2, 1), cardAt(5, 42), cardAt(6, 42) });
    // children comes sorted by serial, 2 then 3, while descendants gives 3, 2, 4: each level
    // before the next, but within a level not sorted by serial.
    EXPECT_EQ(serialsOf(project.children(testId(1))), (QList<qint64> { 2, 3 }));
    EXPECT_EQ(serialsOf(project.descendants(testId(1))), (QList<qint64> { 3, 2, 4 }));
    EXPECT_TRUE(project.descendants(testId(4)).isEmpty());
    // An id with no card still has children: every card naming it as parent.
    EXPECT_EQ(serialsOf(project.children(testId(42))), (QList<qint64> { 5, 6 }));
    EXPECT_EQ(serialsOf(project.sortedCards()), (QList<qint64> { 1, 2, 3, 4, 5, 6 }));
}

TEST(TreeQueries, KeptCardsInTheOrderTheyWereKept)
{
    // keptCards orders kept cards by keptAt, falling back to createdAt when keptAt is unset: card
    // 2, created at 9h, comes before card 1, kept at 10h, and card 3 has a keptAt but kept is
    // false, so it is left out.
    Card keptAtTen = cardAt(1);
    keptAtTen.kept = true;
    keptAtTen.keptAt = testTime(10 * 3600);
    Card keptNoDateAtNine = cardAt(2);
    keptNoDateAtNine.kept = true;
    keptNoDateAtNine.createdAt = testTime(9 * 3600);
    Card notKept = cardAt(3);
    notKept.keptAt = testTime(0);
    const Project project = deckOf({ keptAtTen, keptNoDateAtNine, notKept });
    EXPECT_EQ(serialsOf(project.keptCards()), (QList<qint64> { 2, 1 }));
}

TEST(TreeQueries, HiddenByCollapse)
{
    Card top = cardAt(0);
    Card middle = cardAt(1, 0);
    Card leaf = cardAt(2, 1);
    Card lonely = cardAt(3);
    Project project = deckOf({ top, middle, leaf, lonely });
    EXPECT_TRUE(project.hiddenByCollapse().isEmpty());

    // Collapsing the childless card 3 hides nothing, because only cards below a collapsed card are
    // hidden.
    project.cards.update(testId(3), [](Card& card) { card.collapsed = true; });
    project.cards.update(testId(0), [](Card& card) { card.collapsed = false; });
    EXPECT_TRUE(project.hiddenByCollapse().isEmpty());

    // Collapsing the middle card hides only the leaf; collapsing the top as well hides both cards
    // below it, while the top itself stays visible.
    project.cards.update(testId(1), [](Card& card) { card.collapsed = true; });
    EXPECT_EQ(project.hiddenByCollapse(), idsOf({ 2 }));
    project.cards.update(testId(0), [](Card& card) { card.collapsed = true; });
    EXPECT_EQ(project.hiddenByCollapse(), idsOf({ 1, 2 }));
}

TEST(TreeQueries, LinksAndFocusFamily)
{
    // P(1) above A(2); X(3) below R(0) with child K(4); Q(5) above B(6).
    Project project
        = deckOf({ cardAt(0), cardAt(1), cardAt(2, 1), cardAt(3, 0), cardAt(4, 3), cardAt(5), cardAt(6, 5) });
    // The first argument numbers the link and the other two are its ends; card 3 is an end of
    // three links, one of which runs from 3 to itself.
    project.links = { test::linkBetween(1, 2, 3), test::linkBetween(2, 3, 6), test::linkBetween(3, 3, 3),
        test::linkBetween(4, 0, 4) };
    EXPECT_EQ(project.linksTouching(testId(3)).size(), 3);
    // Incoming from A brings A's ancestor P; outgoing to B brings B alone.
    EXPECT_EQ(project.focusFamily(testId(3)), idsOf({ 0, 3, 4, 2, 1, 6 }));
    EXPECT_EQ(project.focusFamily(testId(77)), idsOf({ 77 }));
}

TEST(TreeQueries, BranchCountAndBounds)
{
    // An empty deck has zero branches and no bounds at all, rather than an empty rectangle.
    EXPECT_EQ(deckOf({}).branchCount(), 0);
    EXPECT_FALSE(deckOf({}).bounds());

    Card first = cardAt(0);
    first.x = 10;
    first.y = 20;
    Project project = deckOf({ first });
    EXPECT_EQ(project.branchCount(), 1);
    // A lone card at (10, 20) gives bounds of its own size, the 300 by 220 that cardAt assigns.
    EXPECT_EQ(project.bounds(), QRectF(10, 20, 300, 220));

    Card far = cardAt(1);
    far.branch = 3;
    far.x = -100;
    far.y = 500;
    far.width = 0; // a card of no size still counts
    far.height = 0;
    project.cards.insert(far.id, far);
    EXPECT_EQ(project.branchCount(), 4);
    // Bounds span x from -100 to 310 and y from 20 to 500, so 410 by 480; branchCount is one more
    // than the highest branch, branch 3 giving 4.
    EXPECT_EQ(project.bounds(), QRectF(-100, 20, 410, 480));

    // At the qint64 maximum, branchCount stays at the maximum instead of overflowing past it.
    project.cards.update(far.id, [](Card& card) { card.branch = std::numeric_limits<qint64>::max(); });
    EXPECT_EQ(project.branchCount(), std::numeric_limits<qint64>::max());
}

TEST(TreeQueries, DeepChainsAndCyclesEnd)
{
    // In a chain of 10001 cards, the path from the last card is cut at 10000 entries, so card 0 is
    // left off; the descendants of the top reach all 10000 cards below it.
    const Project chain = chainOf(10'001);
    const QList<Card> path = chain.path(testId(10'000));
    ASSERT_EQ(path.size(), 10'000);
    EXPECT_EQ(path.front().serial, 1); // the walk stops before the topmost ancestor
    EXPECT_EQ(chain.descendants(testId(0)).size(), 10'000);
    // 5002 members, fewer than the 10001 that all ancestors plus all descendants of the middle
    // card would make.
    EXPECT_EQ(chain.focusFamily(testId(5000)).size(), 5002);

    Project looped = chainOf(5);
    // Hanging card 0 from card 4 closes a five-card loop: descendants still ends, listing each
    // other card once; once one card in the loop is collapsed every card counts as hidden; and
    // path stops only at the cap.
    looped.cards.update(testId(0), [](Card& card) { card.parentID = testId(4); });
    looped.cards.update(testId(2), [](Card& card) { card.collapsed = true; });
    EXPECT_EQ(serialsOf(looped.descendants(testId(0))), (QList<qint64> { 1, 2, 3, 4 }));
    EXPECT_EQ(looped.hiddenByCollapse(), idsOf({ 0, 1, 2, 3, 4 }));
    EXPECT_EQ(looped.path(testId(0)).size(), 10'000); // a cycle walks until the cap
}

TEST(CardRemoval, TakesTheSubtreeLinksAndDoorTargets)
{
    // Card 0 has doors to cards 1 and 2 and one with no target; card 5 has a door to card 3.
    Card root = cardAt(0);
    root.doors = { test::doorTo(1, 1), test::doorTo(2, 2), test::doorTo(3) };
    Card other = cardAt(5);
    other.doors = { test::doorTo(4, 3) };
    Project project = deckOf({ root, cardAt(1, 0), cardAt(2, 0), cardAt(3, 1), other });
    project.links = { test::linkBetween(1, 2, 5), test::linkBetween(2, 3, 3), test::linkBetween(3, 1, 3),
        test::linkBetween(4, 5, 2), test::linkBetween(5, 3, 5) };
    const Project before = project;

    // Removing card 1 also takes its descendant 3, every link with an end at 1 or 3, and the
    // targets of doors pointing at either, while doors to surviving cards and nextSerial stay, so
    // serials are not handed back.
    project.removeCard(testId(1));
    EXPECT_EQ(serialsOf(project.sortedCards()), (QList<qint64> { 0, 2, 5 }));
    EXPECT_EQ(project.links, (QList<Link> { before.links[0], before.links[3] }));
    const Card rootAfter = project.cards.value(testId(0));
    EXPECT_FALSE(rootAfter.doors[0].targetID);
    EXPECT_EQ(rootAfter.doors[1], root.doors[1]);
    EXPECT_FALSE(project.cards.value(testId(5)).doors[0].targetID);
    EXPECT_EQ(project.nextSerial, before.nextSerial);

    // Removing it again, or a former descendant of it, changes nothing.
    const Project afterFirst = project;
    project.removeCard(testId(1));
    project.removeCard(testId(3));
    EXPECT_EQ(project, afterFirst);
}

TEST(CardRemoval, AnIdWithoutACardStillTakesWhatHangsFromIt)
{
    Card root = cardAt(0);
    root.doors = { test::doorTo(1, 42) };
    // No card has id 42, yet cards 1 and 2 hang from it and are removed, the link to 42 goes, and
    // the door aimed at it is cleared.
    Project project = deckOf({ root, cardAt(1, 42), cardAt(2, 1), cardAt(3) });
    project.links = { test::linkBetween(1, 0, 42), test::linkBetween(2, 0, 3) };
    Landing landing;
    landing.cardIDs = { testId(1) };
    project.landings = QList { landing };
    project.removeCard(testId(42));
    EXPECT_EQ(serialsOf(project.sortedCards()), (QList<qint64> { 0, 3 }));
    EXPECT_EQ(project.links.size(), 1);
    EXPECT_FALSE(project.cards.value(testId(0)).doors[0].targetID);
    EXPECT_EQ(project.landings->front().cardIDs, QList { testId(1) }); // left as it was
}

TEST(CardRemoval, SharesTheCardsItDoesNotChange)
{
    Project project = chainOf(3);
    Card loose = cardAt(9);
    project.cards.insert(loose.id, loose);
    // Removing the end of the chain leaves loose card 9 untouched, so it keeps sharing storage
    // with the copy taken before removal.
    const Project before = project;
    project.removeCard(testId(2));
    EXPECT_EQ(project.cards.find(testId(9)), before.cards.find(testId(9)));
}

} // namespace
} // namespace qh
