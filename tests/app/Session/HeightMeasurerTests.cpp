/*
 * Checks which cards HeightMeasurer picks for measuring and how a measurement is applied.
 * cardsToMeasure lists cards that lack heights or metrics, or were measured under other metrics.
 * remeasure through a FakeMeasurer writes heights, metrics and theme heights back into the deck.
 * StandInMeasurer is checked to leave a deck's heights as they were, so its cards stay on the list
 * for a real measurement.
 */
#include "Session/HeightMeasurer.h"

#include "Model/Project.h"
#include "Session/StandInMeasurer.h"

#include "FakeMeasurer.h"
#include "SessionTestDeck.h"

#include <gtest/gtest.h>

using namespace qh;
using namespace qh::session_test;

namespace {

void measuredAt(Card& card, qint64 metrics)
{
    // Records the card as measured in one theme at its stored height, with the given metrics.
    card.themeHeights = QMap<QString, double> { { QStringLiteral("paper"), card.height } };
    card.metrics = metrics;
}

} // namespace

TEST(HeightMeasurerTest, CardsNeedMeasuringWithoutHeightsOrUnderOtherRules)
{
    TestDeck deck;
    // Card 5, measured at 16, is the only card left off the list below, so metrics 15 count as
    // measured under other rules.
    deck.add(5, QRectF(0, 0, 300, 200)).change(5, [](Card& c) { measuredAt(c, 16); });
    deck.add(4, QRectF(0, 0, 300, 200)).change(4, [](Card& c) { measuredAt(c, 15); });
    deck.add(3, QRectF(0, 0, 300, 200)).change(3, [](Card& c) { c.metrics = 16; }); // no heights
    deck.add(2, QRectF(0, 0, 300, 200)).change(2, [](Card& c) {
        measuredAt(c, 16);
        c.metrics.reset();
    });
    deck.add(1, QRectF(0, 0, 300, 200));
    // Card 5 is left out, and the rest come in serial order, not in the order they were added.
    EXPECT_EQ(HeightMeasurer::cardsToMeasure(deck.project),
        (QList<QUuid> { cardId(1), cardId(2), cardId(3), cardId(4) }))
        << "ascending serial";
}

TEST(HeightMeasurerTest, AFirstMeasurementNeverShrinksACard)
{
    TestDeck deck;
    deck.add(1, QRectF(0, 0, 300, 300)); // never measured, stored 300, measures 240
    deck.add(2, QRectF(0, 0, 300, 300)).change(2, [](Card& c) { measuredAt(c, 15); }); // measured before
    deck.add(3, QRectF(0, 0, 300, 100)); // never measured, grows
    FakeMeasurer measurer;
    // Serial 8 is not in the deck; the fake records each card it is asked about.
    measurer.remeasure(deck.project, { cardId(1), cardId(2), cardId(3), cardId(8) });

    // Card 1's first measurement is shorter than its stored height, so the stored 300 stays.
    EXPECT_EQ(deck.card(1).height, 300);
    EXPECT_EQ(deck.card(2).height, 240) << "a card measured before may become shorter";
    EXPECT_EQ(deck.card(3).height, 240);
    for (int n : { 1, 2, 3 }) {
        EXPECT_EQ(deck.card(n).metrics, Card::currentMetrics);
        // Theme heights come from the fake's answer for every card, even card 1, whose height did
        // not shrink.
        EXPECT_EQ(deck.card(n).themeHeights->value(QStringLiteral("print")), 236);
    }
    EXPECT_EQ(measurer.asked.size(), 3) << "a card no longer in the deck is skipped";
}

TEST(HeightMeasurerTest, TheStartingCardIsMeasuredWithItsActionRowOnlyWithChildren)
{
    TestDeck deck;
    deck.root(1, QRectF(0, 0, 380, 220)).add(2, QRectF(500, 0, 300, 220), 1);
    TestDeck alone;
    alone.root(1, QRectF(0, 0, 380, 220));
    FakeMeasurer measurer;
    measurer.remeasure(deck.project, { cardId(1), cardId(2) });
    measurer.remeasure(alone.project, { cardId(1) });
    using Asked = QList<std::pair<QUuid, bool>>;
    // Each pair is a card and whether its action row was asked for. It is true only for the root
    // that has a child; the same root on its own is measured without the row.
    EXPECT_EQ(measurer.asked, (Asked { { cardId(1), true }, { cardId(2), false }, { cardId(1), false } }));
    // The root grows past its stored 220 to the measurement taken with its action row.
    EXPECT_EQ(deck.card(1).height, 260);
}

TEST(HeightMeasurerTest, TheStandInKeepsHeightsAndLeavesTheCardForARealMeasurement)
{
    TestDeck deck;
    deck.add(1, QRectF(0, 0, 300, 250)).change(1, [](Card& c) { measuredAt(c, 15); });
    deck.add(2, QRectF(0, 0, 300, 180));
    const Project before = deck.project;
    StandInMeasurer standIn;
    standIn.remeasure(deck.project, { cardId(1), cardId(2) });
    EXPECT_EQ(deck.card(1).height, 250);
    EXPECT_EQ(deck.card(1).themeHeights, before.cards.find(cardId(1))->themeHeights);
    EXPECT_EQ(deck.card(2).height, 180);
    EXPECT_FALSE(deck.card(2).themeHeights);
    // Neither card was marked as measured, so both still need a real measurement.
    EXPECT_EQ(HeightMeasurer::cardsToMeasure(deck.project), (QList<QUuid> { cardId(1), cardId(2) }));
}
