/*
 * Checks ReplayShot's static helpers against one fixed deck. order picks the cards a replay shows,
 * entryPoint picks where each card comes in from, and shot picks the rectangle to frame for a
 * viewport. doorIndex finds the door a card came through, and pause says how long a card holds.
 * replayDeck builds the deck through TestDeck, and numbers turns results back into card numbers so
 * expectations read as lists of ints.
 */
#include "SessionTestDeck.h"

#include "Session/ReplayShot.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace qh::session_test {
namespace {

const QDateTime replayStart(QDate(2024, 5, 1), QTime(9, 0), QTimeZone::utc());

// The starting card 0; 1, 2 and 3 dealt together under it; 4 dealt later under it; 5 a
// bridge without a parent, linked from 2 and 3; 6 hidden under folded 4.
Project replayDeck()
{
    TestDeck deck;
    deck.root(0, { 400, 0, 380, 200 })
        .add(1, { 0, 400, 300, 200 }, 0)
        .add(2, { 400, 400, 300, 200 }, 0)
        .add(3, { 800, 400, 300, 200 }, 0)
        .add(4, { 1200, 400, 300, 200 }, 0)
        .add(5, { 400, 900, 300, 200 }, std::nullopt, CardOrigin::Bridge)
        .add(6, { 1200, 900, 300, 200 }, 4);
    // Cards 0 to 3 are created one second apart (0, 1, 2, 3 s) and cards 4 to 6 a minute apart (4,
    // 5, 6 min), so 1 to 3 form one hand in the shot cases while 4 stands alone.
    for (int n = 0; n <= 6; ++n)
        deck.change(n, [&](Card& c) { c.createdAt = replayStart.addMSecs(n <= 3 ? n * 1000 : n * 60'000); });
    deck.change(4, [](Card& c) { c.collapsed = true; });
    // The link from 3 comes first in the list, which is why card 5 enters from card 3 rather than
    // card 2.
    deck.project.links = { Link { QUuid::createUuid(), cardId(3), cardId(5), {} },
        Link { QUuid::createUuid(), cardId(2), cardId(5), {} } };
    return deck.project;
}

QList<int> numbers(const QList<Card>& cards)
{
    QList<int> out;
    for (const Card& card : cards)
        out.append(int(card.id.data1));
    return out;
}

TEST(ReplayShotTest, TheOrderIsBySerialWithoutTheStartingCardOrFoldedCards)
{
    // Card 0 is the starting card and card 6 sits under folded card 4, so both are left out; the
    // rest come in serial order.
    EXPECT_EQ(numbers(ReplayShot::order(replayDeck())), (QList<int> { 1, 2, 3, 4, 5 }));
}

TEST(ReplayShotTest, EachCardEntersFromItsParentItsFirstLinkOrItself)
{
    Project deck = replayDeck();
    // Looks the card up again on each call, so it sees the deck as edited further down.
    const auto at = [&](int n) { return *deck.cards.find(cardId(n)); };
    EXPECT_EQ(ReplayShot::entryPoint(at(2), deck), at(0).center());
    EXPECT_EQ(ReplayShot::entryPoint(at(5), deck), at(3).center()) << "the first link in the deck's order";
    deck.links.clear();
    EXPECT_EQ(ReplayShot::entryPoint(at(5), deck), at(5).center());
    // Card 6 now keeps a parentID that names no card, and falls back to its own centre.
    deck.cards.remove(cardId(4));
    EXPECT_EQ(ReplayShot::entryPoint(at(6), deck), at(6).center()) << "a parent that is gone";
}

TEST(ReplayShotTest, AShotFramesTheHandWithItsContextWhileItFitsCloseEnough)
{
    const Project deck = replayDeck();
    const QList<Card> order = ReplayShot::order(deck);
    const auto at = [&](int n) { return *deck.cards.find(cardId(n)); };
    const auto grown = [](QRectF r) { return r.adjusted(-40, -40, 40, 40); };
    // Cards 1 to 3 span x 0 to 1100 and y 400 to 600; with card 0 added the union is 1100 by 600,
    // padded to 1180 by 680.
    const QRectF hand = at(1).frame().united(at(3).frame());
    struct Case {
        const char* name;
        int card;
        QSizeF viewport;
        QRectF shot;
    };
    // Traced: the padded hand with its parent (1180 by 680) fits 1800 by 1000. At height 560 only
    // the hand (1180 by 280) fits. At width 500 the hand is too wide, so card 1 alone (380 by 280)
    // is framed, and a 100 by 100 viewport gets the same.
    const Case cases[] = {
        { "hand and parent", 2, { 1800, 1000 }, grown(hand.united(at(0).frame())) },
        { "same shot for each of the hand", 3, { 1800, 1000 }, grown(hand.united(at(0).frame())) },
        { "too tall with the parent", 1, { 1800, 560 }, grown(hand) },
        { "too narrow for the hand", 1, { 500, 1000 }, grown(at(1).frame()) },
        { "nothing fits", 1, { 100, 100 }, grown(at(1).frame()) },
        { "a later card is a hand of its own", 4, { 1800, 1000 },
            grown(at(4).frame().united(at(0).frame())) },
        { "links give the context", 5, { 1800, 1000 },
            grown(at(5).frame().united(at(3).frame()).united(at(2).frame())) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReplayShot::shot(at(c.card), order, deck, c.viewport), c.shot);
    }
}

TEST(ReplayShotTest, PausesAndDoorsFollowTheCard)
{
    TestDeck deck;
    deck.root(0, { 0, 0, 380, 200 }).doors(0, 2).add(1, { 0, 400, 300, 200 }, 0);
    // doorId(0, 1) names door 1 of card 0, so doorIndex answers 1; a fresh id names no door and
    // gives nullopt.
    deck.change(1, [](Card& c) { c.viaDoorID = doorId(0, 1); });
    EXPECT_EQ(ReplayShot::doorIndex(deck.card(1), deck.project), 1);
    deck.change(1, [](Card& c) { c.viaDoorID = QUuid::createUuid(); });
    EXPECT_EQ(ReplayShot::doorIndex(deck.card(1), deck.project), std::nullopt);

    using namespace std::chrono_literals;
    // A copy, so the edits below never touch the deck. The pause grows from 750 ms to 1100 ms once
    // decided, and to 1500 ms for a bridge that is also decided.
    Card card = deck.card(1);
    EXPECT_EQ(ReplayShot::pause(card), 750ms);
    card.decided = true;
    EXPECT_EQ(ReplayShot::pause(card), 1100ms);
    card.origin = CardOrigin::Bridge;
    EXPECT_EQ(ReplayShot::pause(card), 1500ms);
}

} // namespace
} // namespace qh::session_test
