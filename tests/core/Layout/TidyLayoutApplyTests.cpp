#include "Layout/CardLayout.h"
#include "Layout/TidyLayout.h"

#include "core/TestDecks.h"

#include <gtest/gtest.h>

namespace qh {
namespace {

using namespace test;

const QPointF tidyBelow(40, 274); // the tidy place of a lone child below the root

PlacedDeck treeDeck()
{
    PlacedDeck deck { { 0, rootCardFrame, {}, CardOrigin::Root, -1 } };
    deck.add({ 1, { 1000, 1000, 300, 220 }, 0, CardOrigin::Ai, 2 });
    return deck;
}

void mark(PlacedDeck& deck, int n)
{
    deck.change(n, [](Card& c) { c.userPositioned = true; });
}

TEST(TidyApply, MovesOnlyCardsMoreThanHalfAPointOff)
{
    struct Case {
        QPointF at;
        bool moves;
    };
    const Case cases[] = {
        { tidyBelow + QPointF(0.5, 0.4), false },
        { tidyBelow + QPointF(-0.5, -0.5), false },
        { tidyBelow + QPointF(0.6, 0.4), true },
        { tidyBelow + QPointF(0.4, -0.6), true },
    };
    for (const Case& c : cases) {
        PlacedDeck deck = treeDeck();
        deck.change(1, [&](Card& card) { card.setFrame(QRectF(c.at, QSizeF(300, 220))); });
        EXPECT_EQ(TidyLayout::apply(deck.project, {}, true), c.moves) << c.at.x() << ", " << c.at.y();
        EXPECT_EQ(deck.origin(1), c.moves ? tidyBelow : c.at);
        EXPECT_EQ(deck.origin(0), rootCardFrame.topLeft());
    }
}

TEST(TidyApply, HandPlacedCardsStayWhenAskedButTheirChildrenMove)
{
    PlacedDeck deck = treeDeck();
    deck.add({ 2, { 2000, 2000, 300, 220 }, 1, CardOrigin::Ai, 2 });
    mark(deck, 1);
    mark(deck, 0);
    PlacedDeck kept = deck;
    EXPECT_TRUE(TidyLayout::apply(kept.project, {}, true));
    EXPECT_EQ(kept.origin(1), QPointF(1000, 1000));
    EXPECT_EQ(kept.origin(2), QPointF(40, 548)); // under the card's tidy place
    EXPECT_EQ(kept.origin(0), rootCardFrame.topLeft());

    EXPECT_TRUE(TidyLayout::apply(deck.project, {}, false));
    EXPECT_EQ(deck.origin(1), tidyBelow);
    EXPECT_TRUE(deck.card(1).userPositioned);
}

TEST(TidyApply, HandArrangedMeansAMarkBelowTheRoot)
{
    EXPECT_FALSE(TidyLayout::isHandArranged(Project {}));
    PlacedDeck deck = treeDeck();
    deck.add({ 2, { 0, 0, 300, 220 }, 1, CardOrigin::Ai, 2 });
    deck.add({ 5, { 3000, 0, 300, 220 } });
    mark(deck, 0);
    mark(deck, 5);
    EXPECT_FALSE(TidyLayout::isHandArranged(deck.project));

    mark(deck, 2);
    deck.change(1, [](Card& c) { c.collapsed = true; });
    EXPECT_TRUE(TidyLayout::isHandArranged(deck.project)); // hidden cards count

    TidyLayout::tidyUp(deck.project);
    EXPECT_FALSE(TidyLayout::isHandArranged(deck.project));
    EXPECT_FALSE(deck.card(2).userPositioned);
    EXPECT_TRUE(deck.card(0).userPositioned);
    EXPECT_TRUE(deck.card(5).userPositioned);
    EXPECT_EQ(deck.origin(1), tidyBelow);
    EXPECT_EQ(deck.origin(2), QPointF(0, 0)); // hidden: not rearranged
}

TEST(TidyApply, TidyUpWithoutARootChangesNothing)
{
    PlacedDeck deck { { 1, { 0, 0, 300, 220 } }, { 2, { 0, 0, 300, 220 }, 1 } };
    mark(deck, 2);
    const Project before = deck.project;
    TidyLayout::tidyUp(deck.project);
    EXPECT_EQ(deck.project, before);
}

TEST(TidyApply, FreeStandingCardsMoveOffOthersInSerialOrderWithTheirSubtrees)
{
    PlacedDeck deck = treeDeck();
    deck.add({ 10, { 40, 274, 300, 220 } });
    deck.add({ 11, { 40, 274, 300, 220 } });
    deck.add({ 12, { 40, 600, 300, 220 }, 10 });
    deck.add({ 13, { 3000, 0, 300, 220 } });
    EXPECT_TRUE(TidyLayout::apply(deck.project, {}, true));

    // Card 10 finds the first spot on the rings that keeps 18 points from the tree card
    // (which the first pass put where it stands) and from card 11: straight down.
    EXPECT_NEAR(deck.origin(10).x(), 40, 1e-9);
    EXPECT_EQ(deck.origin(10).y(), 274 + 240);
    EXPECT_EQ(deck.origin(12) - deck.origin(10), QPointF(0, 326));
    const CardLayout::Obstacles others(deck.project, {}, { testId(11) });
    EXPECT_TRUE(others.isFree(deck.card(11).frame(), 18)); // card 11 saw where 10 went
    EXPECT_EQ(deck.origin(13), QPointF(3000, 0));
}

TEST(TidyApply, IncomingCardsTakePartAndReserveTheirPlace)
{
    PlacedDeck deck = treeDeck();
    deck.add({ 10, { 400, 274, 300, 220 } });
    // An incoming second child below the root puts card 1 at (-142, 274) and itself at
    // (222, 274), over card 10, which has to make way.
    const TidyLayout::Incoming incoming { testId(20), testId(0), 900, 2, { 300, 220 } };
    EXPECT_TRUE(TidyLayout::apply(deck.project, { incoming }, true));
    EXPECT_EQ(deck.origin(1), QPointF(-142, 274));
    EXPECT_FALSE(deck.project.cards.contains(testId(20)));
    CardLayout::Obstacles reserved;
    reserved.add(std::nullopt, QRectF(222, 274, 300, 220));
    EXPECT_TRUE(reserved.isFree(deck.card(10).frame(), 18));
}

TEST(TidyApply, ACardWithNowhereToGoStaysButCountsAsAChange)
{
    // No root: only free-standing cards are settled. The big card covers every spot
    // the rings reach around either card.
    PlacedDeck deck { { 30, { -4000, -4000, 8000, 8000 } }, { 31, { 0, 0, 300, 220 } } };
    EXPECT_TRUE(TidyLayout::apply(deck.project, {}, true));
    EXPECT_EQ(deck.origin(30), QPointF(-4000, -4000));
    EXPECT_EQ(deck.origin(31), QPointF(0, 0));

    // Overlapping nothing within 10 points: nothing to report.
    PlacedDeck apart { { 30, { 0, 0, 300, 220 } }, { 31, { 311, 0, 300, 220 } } };
    EXPECT_FALSE(TidyLayout::apply(apart.project, {}, true));
}

} // namespace
} // namespace qh
