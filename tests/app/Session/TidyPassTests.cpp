/*
 * Checks how TidyPass turns pending slots into TidyLayout::Incoming entries and how TidyPass::run
 * moves cards and slots to the places TidyLayout::positions gives. Slots whose parent is missing,
 * or whose id already names a card, are expected to be left out. A second run over the result is
 * expected to change nothing.
 */
#include "Session/TidyPass.h"

#include "SessionTestDeck.h"

#include <gtest/gtest.h>

using namespace qh;
using namespace qh::session_test;

namespace {

// Builds a slot whose id and branch both come from n, whose parent is card number parent, and
// whose size defaults to 300 by 236, the size the expectations below use.
PendingSlot pendingSlot(int n, int parent, PendingSlot::Kind kind, QRectF rect = QRectF(0, 0, 300, 236))
{
    PendingSlot result;
    result.id = QUuid(uint(n), 0, 0, 0x51, 0, 0, 0, 0, 0, 0, 0);
    result.parentID = cardId(parent);
    result.kind = kind;
    result.branch = n;
    result.rect = rect;
    return result;
}

} // namespace

TEST(TidyPassTest, SlotsArriveInTheirDoorsPlaceOrAfterEveryDoor)
{
    TestDeck deck;
    deck.root(1, QRectF(0, 0, 380, 220)).doors(1, 3).add(2, QRectF(500, 0, 300, 220), 1);
    PendingSlot arrived = pendingSlot(9, 1, PendingSlot::Deal { 0 });
    arrived.id = cardId(2);
    const QList<PendingSlot> pending {
        pendingSlot(1, 1, PendingSlot::Door { cardId(1), doorId(1, 2) }),
        pendingSlot(2, 1, PendingSlot::Door { cardId(1), doorId(1, 7) }), // its door was removed
        pendingSlot(3, 1, PendingSlot::Deal { 1 }, QRectF(0, 0, 300, 180)),
        pendingSlot(4, 5, PendingSlot::Another {}), // its parent is gone
        arrived,
        pendingSlot(6, 2, PendingSlot::Door { cardId(1), doorId(1, 0) }), // its door is on another card
    };
    const QList<TidyLayout::Incoming> incoming = TidyPass::incoming(deck.project, pending);
    // Only slots 1, 2, 3 and 6 survive. A live door on its own card keeps its door number, 2. A
    // removed door, a deal, or a door on another card all get 900 instead. The fourth field
    // repeats each slot's branch, and the size is taken from its rect.
    const QList<TidyLayout::Incoming> expected {
        { pending[0].id, cardId(1), 2, 1, QSizeF(300, 236) },
        { pending[1].id, cardId(1), 900, 2, QSizeF(300, 236) },
        { pending[2].id, cardId(1), 900, 3, QSizeF(300, 180) },
        { pending[5].id, cardId(2), 900, 6, QSizeF(300, 236) },
    };
    EXPECT_EQ(incoming, expected);
}

TEST(TidyPassTest, RunMovesCardsAndSlotsToTheirTidyPlaces)
{
    TestDeck deck;
    deck.root(1, QRectF(0, 0, 380, 220)).add(2, QRectF(3000, 3000, 300, 220), 1);
    deck.change(2, [](Card& c) { c.branch = 1; });
    const QList<PendingSlot> pending { pendingSlot(
                                           1, 1, PendingSlot::Another {}, QRectF(-5000, -5000, 300, 236)),
        pendingSlot(2, 7, PendingSlot::Another {}, QRectF(-5000, -5000, 300, 236)) };

    // The places are recomputed here on their own, so the test compares run's moves with the
    // layout rather than with hard-coded numbers.
    const TidyPass::Result result = TidyPass::run(deck.project, pending);
    const QHash<QUuid, QPointF> places
        = TidyLayout::positions(deck.project, TidyPass::incoming(deck.project, pending));
    EXPECT_TRUE(result.changed);
    EXPECT_EQ(result.project.cards.find(cardId(2))->frame().topLeft(), places.value(cardId(2)));
    EXPECT_EQ(result.project.cards.find(cardId(1))->frame(), deck.card(1).frame()) << "the root stays";
    EXPECT_EQ(result.pending[0].rect, QRectF(places.value(pending[0].id), QSizeF(300, 236)));
    // Parent 7 does not exist, so this slot passes through unchanged rather than being moved.
    EXPECT_EQ(result.pending[1], pending[1]) << "a slot without its parent has no tidy place";

    // Running again on the output must be a fixed point: no change and the same slots.
    const TidyPass::Result again = TidyPass::run(result.project, result.pending);
    EXPECT_FALSE(again.changed);
    EXPECT_EQ(again.pending, result.pending);
}
