/*
 * Tests `CanvasScene`, which keeps spatial indexes of a deck's cards, tree edges and links and
 * brings them up to date each time `sync` is given the deck and a theme name. `sync` returns
 * whether anything changed and bumps the scene's revision only then. Edges are indexed under the
 * child card's id and links under the link's own id. Queries take a rect, plus an optional set of
 * cards shown by a replay.
 */
#include "Canvas/CanvasScene.h"

#include "CanvasTestSupport.h"
#include "core/TestDecks.h"

namespace qh::canvastest {

namespace {
using test::serialsOf;
// The theme name passed to `sync`; card heights can differ per theme.
const QString paperTheme = QStringLiteral("paper");
} // namespace

TEST(CanvasSceneTests, IndexesFollowEachChangeOfTheDeck)
{
    Project deck = smallDeck();
    CanvasScene scene;
    EXPECT_TRUE(scene.sync(deck, paperTheme));
    EXPECT_EQ(
        serialsOf(scene.cardsIn(QRectF(-10, -10, 2000, 2000), std::nullopt)), (QList<qint64> { 0, 1, 2, 3 }));
    EXPECT_EQ(scene.childrenOf(cardId(0)).size(), 2);

    // The same deck again: nothing to do.
    const qint64 revision = scene.revision();
    // An unchanged deck returns false and leaves the revision as it was.
    EXPECT_FALSE(scene.sync(deck, paperTheme));
    EXPECT_EQ(scene.revision(), revision);

    // Moving card 1 far away moves it, its tree edge and its child's edge in the index.
    deck.cards.update(cardId(1), [](Card& card) { card.x = 9000; });
    EXPECT_TRUE(scene.sync(deck, paperTheme));
    EXPECT_EQ(
        serialsOf(scene.cardsIn(QRectF(-10, -10, 2000, 2000), std::nullopt)), (QList<qint64> { 0, 2, 3 }));
    // The edge from card 1 to its parent now covers card 1's new place. Card 3's edge, which hangs
    // from card 1, moves with it.
    EXPECT_TRUE(scene.edges().query(QRectF(8990, 390, 20, 20)).contains(cardId(1)));
    EXPECT_TRUE(scene.edges().query(QRectF(5000, 700, 20, 20)).contains(cardId(3))); // spans 1 to 3

    // Removing a card drops it and its edge; a new parent re-hangs the child.
    deck.cards.remove(cardId(2));
    deck.cards.update(cardId(3), [](Card& card) { card.parentID = cardId(0); });
    // A removed card loses its edge, and the re-parented card 3 moves to card 0's child list,
    // after card 1.
    scene.sync(deck, paperTheme);
    EXPECT_FALSE(scene.cards().contains(cardId(2)));
    EXPECT_FALSE(scene.edges().contains(cardId(2)));
    EXPECT_TRUE(scene.childrenOf(cardId(1)).isEmpty());
    EXPECT_EQ(scene.childrenOf(cardId(0)), (QList<QUuid> { cardId(1), cardId(3) }));
}

TEST(CanvasSceneTests, HiddenAndReplayedCardsAreLeftOut)
{
    Project deck = smallDeck();
    deck.cards.update(cardId(1), [](Card& card) { card.collapsed = true; });
    CanvasScene scene;
    scene.sync(deck, paperTheme);
    // Folding card 1 hides its child, card 3.
    EXPECT_EQ(scene.hidden(), QSet<QUuid> { cardId(3) });
    const QRectF all(-10, -10, 2000, 2000);
    EXPECT_EQ(serialsOf(scene.cardsIn(all, std::nullopt)), (QList<qint64> { 0, 1, 2 }));
    // A replay set narrows the result to its cards; an empty set shows nothing, unlike `nullopt`,
    // which applies no filter.
    EXPECT_EQ(serialsOf(scene.cardsIn(all, QSet<QUuid> { cardId(2) })), (QList<qint64> { 2 }));
    EXPECT_TRUE(scene.cardsIn(all, QSet<QUuid> {}).isEmpty());
}

TEST(CanvasSceneTests, LinksAreIndexedAndFollowTheirCards)
{
    Project deck = smallDeck();
    deck.links = { Link { cardId(77), cardId(2), cardId(3), LinkKind::User } };
    CanvasScene scene;
    scene.sync(deck, paperTheme);
    // `linksAt` lists the ids of links that touch a card, and the link index follows card 3 when
    // it moves.
    EXPECT_EQ(scene.linksAt(cardId(3)), QList<QUuid> { cardId(77) });
    EXPECT_TRUE(scene.links().query(QRectF(400, 700, 10, 10)).contains(cardId(77)));
    deck.cards.update(cardId(3), [](Card& card) { card.y = 20000; });
    scene.sync(deck, paperTheme);
    EXPECT_TRUE(scene.links().query(QRectF(100, 19000, 10, 10)).contains(cardId(77)));
}

TEST(CanvasSceneTests, ThemeHeightsReachTheEdgeIndex)
{
    Project deck = smallDeck();
    deck.cards.update(cardId(3), [](Card& card) {
        card.themeHeights = QMap<QString, double> { { QStringLiteral("midnight"), 2000 } };
    });
    CanvasScene scene;
    scene.sync(deck, paperTheme);
    // Card 3's height of 2000 applies only under "midnight", so only that theme stretches its edge
    // down to y 2500.
    EXPECT_FALSE(scene.edges().query(QRectF(100, 2500, 10, 10)).contains(cardId(3)));
    scene.sync(deck, QStringLiteral("midnight"));
    EXPECT_TRUE(scene.edges().query(QRectF(100, 2500, 10, 10)).contains(cardId(3)));
}

} // namespace qh::canvastest
