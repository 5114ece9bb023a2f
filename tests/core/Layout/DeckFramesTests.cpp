#include "Layout/DeckFrames.h"
#include "Layout/Obstacles.h"
#include "Model/Project.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

namespace qh {
namespace {

using CardLayout::DeckFrames;
using CardLayout::Obstacles;

bool framesOverlap(const QRectF& a, const QRectF& b)
{
    return a.left() < b.right() && b.left() < a.right() && a.top() < b.bottom() && b.top() < a.bottom();
}

// The cards whose frames overlap area, found by walking them all.
QSet<QUuid> walkedOver(const Project& deck, const QRectF& area)
{
    QSet<QUuid> found;
    for (const Card& card : deck.cards) {
        if (framesOverlap(card.frame(), area))
            found.insert(card.id);
    }
    return found;
}

// The same from the thread's grid for the deck.
QSet<QUuid> gridOver(const DeckFrames& frames, const QRectF& area)
{
    QSet<QUuid> found;
    frames.anyIn(area, [&](const DeckFrames::Frame& frame) {
        if (framesOverlap(frame.rect, area))
            found.insert(frame.id);
        return false;
    });
    return found;
}

Card frameCard(double x, double y)
{
    Card card;
    card.id = QUuid::createUuid();
    card.x = x;
    card.y = y;
    card.width = 300;
    card.height = 220;
    return card;
}

// A grid followed through a run of changes (cards moved, grown, added and removed, on
// copies and on copies of copies, on two copies of one deck in turn) answers as walking
// every card does, and one still held keeps the deck it was asked for.
TEST(DeckFrames, FollowingChangesAnswersAsWalkingEveryCard)
{
    QRandomGenerator random(7);
    Project deck;
    for (int n = 0; n < 400; ++n) {
        const Card card = frameCard(random.bounded(8000) - 4000, random.bounded(8000) - 4000);
        deck.cards.insert(card.id, card);
    }
    const auto check = [&](const Project& project, const char* step) {
        SCOPED_TRACE(step);
        const std::shared_ptr<const DeckFrames> frames = DeckFrames::of(project.cards);
        for (int q = 0; q < 60; ++q) {
            const QRectF area(random.bounded(9000) - 4500, random.bounded(9000) - 4500,
                50 + random.bounded(900), 50 + random.bounded(900));
            ASSERT_EQ(gridOver(*frames, area), walkedOver(project, area)) << q;
        }
    };
    check(deck, "built");

    Project edited = deck;
    const QList<QUuid> ids = deck.cards.keys();
    for (int n = 0; n < 30; ++n) {
        edited.cards.update(ids[n], [&](Card& card) {
            card.x += random.bounded(800) - 400;
            card.height += random.bounded(300);
        });
    }
    for (int n = 30; n < 40; ++n)
        edited.cards.remove(ids[n]);
    for (int n = 0; n < 10; ++n) {
        const Card card = frameCard(random.bounded(8000) - 4000, random.bounded(8000) - 4000);
        edited.cards.insert(card.id, card);
    }
    const std::shared_ptr<const DeckFrames> held = DeckFrames::of(deck.cards);
    check(edited, "a copy with cards moved, grown, removed and added");
    {
        SCOPED_TRACE("the grid held before the change");
        const QRectF everything(-6000, -6000, 12000, 12000);
        EXPECT_EQ(gridOver(*held, everything), walkedOver(deck, everything));
    }

    // Changed in place between questions, as a placement adds the cards of a hand.
    Project hand = edited;
    for (int n = 0; n < 3; ++n) {
        const Card card = frameCard(100 * n, 50);
        hand.cards.insert(card.id, card);
        check(hand, "a card of the hand added");
    }
    Project other = edited; // a second copy of the same deck, changed apart
    other.cards.update(ids[50], [](Card& card) { card.y += 5000; });
    check(other, "a sibling copy");
    check(hand, "back to the first copy");
    check(deck, "back to the deck before both");
}

// The grid serves the placement questions as a full one did: the cards excluded, reserved
// rectangles and the cards added as a placement goes all count.
TEST(DeckFrames, ObstaclesOverTheDeckGridKeepTheirAnswers)
{
    Project deck;
    const Card left = frameCard(0, 0);
    const Card right = frameCard(600, 0);
    deck.cards.insert(left.id, left);
    deck.cards.insert(right.id, right);

    Obstacles grid(deck, { { 2000, 0, 300, 220 } }, { right.id });
    EXPECT_FALSE(grid.isFree({ 317, 0, 300, 220 }, 18));
    EXPECT_TRUE(grid.isFree({ 590, 10, 50, 50 }, 18)) << "the excluded card is not in the way";
    EXPECT_FALSE(grid.isFree({ 1700, 500, 300, 220 }, 300)) << "reserved rectangles are";
    grid.add(std::nullopt, { 590, 10, 50, 50 });
    EXPECT_FALSE(grid.isFree({ 590, 10, 50, 50 }, 18)) << "so are rectangles added later";

    // A connector from left to far right crosses the card in between once, however many
    // cells that card spans.
    Card wide = frameCard(900, -100);
    wide.width = 1200;
    wide.height = 500;
    deck.cards.insert(wide.id, wide);
    const Obstacles crossing(deck, {}, {});
    EXPECT_EQ(crossing.crossings(left.frame(), QRectF(2600, 0, 300, 220)), 2); // right, wide
    EXPECT_FALSE(
        crossing.connectorClear(left.frame(), QRectF(2600, 0, 300, 220), { right.id }, std::nullopt));
    EXPECT_TRUE(crossing.connectorClear(
        left.frame(), QRectF(2600, 0, 300, 220), { right.id, wide.id }, std::nullopt));
}

} // namespace
} // namespace qh
