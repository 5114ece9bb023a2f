/*
 * Tests CardLayout::settle, which moves each card that crowds the card above it down to one gap
 * below that card, together with its subtree. The cases cover crowding thresholds, knock-on pushes
 * across passes, a pass limit of zero, an empty deck and frames that cannot be used.
 */
#include "Layout/CardLayout.h"

#include "core/TestDecks.h"

#include <gtest/gtest.h>

namespace qh {
namespace {

using namespace test;

// The gap passed to every settle call below; pushed cards land exactly this far below the card
// above.
constexpr double gap = 22;

TEST(CardSettle, PushesCardsThatCrowdTheCardAboveThemDownToOneGap)
{
    struct Case {
        const char* name;
        QRectF above;
        QRectF below;
        double settledY;
    };
    // A card 10 points below the card above is pushed, but one 11 points below stays where it is;
    // a 1-point side overlap is ignored while a 2-point overlap counts; level tops push the card
    // with the higher serial.
    const Case cases[] = {
        { "10 points under the bottom", { 0, 0, 300, 200 }, { 0, 210, 300, 200 }, 222 },
        { "11 points under the bottom", { 0, 0, 300, 200 }, { 0, 211, 300, 200 }, 211 },
        { "overlapping by 40", { 0, 0, 300, 200 }, { 100, 160, 300, 200 }, 222 },
        { "beside it, 1 point over", { 0, 0, 300, 200 }, { 299, 0, 300, 200 }, 0 },
        { "beside it, 2 points over", { 0, 0, 300, 200 }, { 298, 0, 300, 200 }, 222 },
        { "level tops, higher serial", { 0, 0, 300, 200 }, { 0, 0, 300, 200 }, 222 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlacedDeck deck { { 1, c.above }, { 2, c.below } };
        // The third argument is the most passes to run.
        CardLayout::settle(deck.project, gap, 8);
        EXPECT_EQ(deck.card(1).y, c.above.y());
        EXPECT_EQ(deck.card(2).y, c.settledY);
        EXPECT_EQ(deck.card(2).x, c.below.x());
    }
}

TEST(CardSettle, ThePushedCardTakesItsSubtreeButNotTheCardAbove)
{
    // Card 2 overlaps card 1 by 40 and moves 62; its children 3 and 4 follow it, but
    // card 1 (itself hanging under card 2) stays.
    PlacedDeck deck { { 2, { 0, 160, 300, 200 } }, { 1, { 0, 0, 300, 200 }, 2 },
        { 3, { 0, 500, 300, 200 }, 2 }, { 4, { 900, 900, 300, 200 }, 3 }, { 5, { 900, 0, 300, 200 } } };
    CardLayout::settle(deck.project, gap, 8);
    EXPECT_EQ(deck.card(1).y, 0);
    EXPECT_EQ(deck.card(2).y, 222);
    EXPECT_EQ(deck.card(3).y, 562);
    EXPECT_EQ(deck.card(4).y, 962);
    EXPECT_EQ(deck.card(5).y, 0);
}

TEST(CardSettle, ResolvesKnockOnOverlapsWithinThePassLimit)
{
    // Within one pass: 1 pushes 2, and 2 then pushes 3.
    PlacedDeck chain { { 1, { 0, 0, 300, 200 } }, { 2, { 0, 150, 300, 200 } }, { 3, { 0, 380, 300, 200 } } };
    CardLayout::settle(chain.project, gap, 1);
    EXPECT_EQ(chain.card(2).y, 222);
    EXPECT_EQ(chain.card(3).y, 444);

    // Card 1 pushes card 2, whose child 3 (standing higher up) lands on card 4, which
    // the pass has already gone past: only a second pass moves card 4.
    const PlacedDeck knock { { 1, { 0, 10, 300, 200 } }, { 2, { 0, 150, 300, 50 } },
        { 3, { 400, -150, 300, 100 }, 2 }, { 4, { 400, 0, 300, 400 } } };
    // In one pass, card 2 moves from 150 to 232 (210 + 22), and its child 3 moves the same 82
    // points, from -150 to -68. That brings card 3's bottom to 32, over card 4, so a second pass
    // moves card 4 to 32 + 22 = 54.
    PlacedDeck onePass = knock;
    CardLayout::settle(onePass.project, gap, 1);
    EXPECT_EQ(onePass.card(3).y, -68);
    EXPECT_EQ(onePass.card(4).y, 0);
    PlacedDeck enough = knock;
    CardLayout::settle(enough.project, gap, 8);
    EXPECT_EQ(enough.card(4).y, 54);
}

TEST(CardSettle, LeavesTheDeckAloneWithoutPassesOrCards)
{
    PlacedDeck deck { { 1, { 0, 0, 300, 200 } }, { 2, { 0, 100, 300, 200 } } };
    const Project before = deck.project;
    // Zero passes leave the deck untouched even though card 2 overlaps card 1.
    CardLayout::settle(deck.project, gap, 0);
    EXPECT_EQ(deck.project, before);
    Project empty;
    CardLayout::settle(empty, gap, 8);
    EXPECT_TRUE(empty.cards.isEmpty());
}

TEST(CardSettle, CardsWithoutUsableFramesNeitherPushNorMove)
{
    // Card 3 at 1e300 stays where it is; card 2 has a NaN height and card 4 a NaN y.
    PlacedDeck deck { { 1, { 0, 0, 300, 200 } }, { 2, { 0, 100, 300, 200 } }, { 3, { 0, 1e300, 300, 200 } },
        { 4, { 0, 50, 300, 200 } } };
    deck.change(2, [](Card& c) { c.height = std::nan(""); });
    deck.change(4, [](Card& c) { c.y = std::nan(""); });
    CardLayout::settle(deck.project, gap, 8);
    EXPECT_EQ(deck.card(1).y, 0);
    EXPECT_EQ(deck.card(2).y, 222); // pushed by card 1, pushing nothing itself
    EXPECT_EQ(deck.card(3).y, 1e300);
    // The NaN y stays NaN, with no move applied to it.
    EXPECT_TRUE(std::isnan(deck.card(4).y));
}

} // namespace
} // namespace qh
