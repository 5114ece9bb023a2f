/*
 * Checks ExportCanvas as the picture export uses it. The tests cover how pictureBounds and
 * pictureSize size the picture from the cards, and how edges() turns parent lines and links into
 * EdgeData with their order, kinds, colours and ends. They also check what render(1) paints on
 * light and dark paper. canvasCard places a card with a given serial, parent and rectangle on
 * branch 0, and makes it the Root when it has no parent. The pixel tests probe single pixels
 * against the table colour and save each rendered picture to the specimen folder.
 */
#include "DeckExport/ExportCanvas.h"

#include "Design/Paint/MarkPath.h"
#include "Design/Theme/DeckTheme.h"
#include "app/Design/PixelProbe.h"
#include "core/TestDecks.h"

#include <QDir>

#include <gtest/gtest.h>

namespace qh {
namespace {

Card canvasCard(qint64 n, std::optional<qint64> parent, double x, double y, double width, double height)
{
    Card card = test::cardAt(n, parent);
    card.x = x;
    card.y = y;
    card.width = width;
    card.height = height;
    card.branch = 0;
    if (!parent)
        card.origin = CardOrigin::Root;
    return card;
}

TEST(ExportCanvas, PictureSizeGrowsTheCardsByEightyAndCapsTheLongerSide)
{
    const struct {
        QRectF span;
        QSize pixels;
    } cases[] = {
        { QRectF(0, 0, 1000, 800), QSize(2320, 1920) }, // scale 2
        { QRectF(-500, 40, 9840, 1840), QSize(9000, 1800) }, // scale 0.9
        { QRectF(0, 0, 4340, 200), QSize(9000, 720) }, // 4500 wide: still 2
    };
    // Each span grows by 80 on every side before scaling. 1000 by 800 becomes 1160 by 960, doubled
    // to 2320 by 1920. 9840 wide becomes 10000, which the 9000-pixel cap brings down to scale 0.9,
    // so it is 1800 tall.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pixels.width());
        // One card sits in each corner of the span, so the cards' extent is exactly the span.
        Card a = canvasCard(1, std::nullopt, c.span.left(), c.span.top(), 300, 200);
        Card b = canvasCard(2, 1, c.span.right() - 300, c.span.bottom() - 200, 300, 200);
        const auto bounds = ExportCanvas::pictureBounds(test::deckOf({ a, b }));
        ASSERT_TRUE(bounds);
        EXPECT_EQ(*bounds, c.span.adjusted(-80, -80, 80, 80));
        EXPECT_EQ(ExportCanvas::pictureSize(*bounds), c.pixels);
    }
    // A deck with no cards has no bounds at all.
    EXPECT_FALSE(ExportCanvas::pictureBounds(test::deckOf({})));
}

// The connectors come in the cards' order whatever order the deck's table keeps them in,
// which changes from one start of the program to the next: where two cross, the same one
// lies on top in every picture.
TEST(ExportCanvas, EdgesFollowTheCardsOrder)
{
    QList<Card> cards { canvasCard(1, std::nullopt, 0, 0, 300, 200) };
    for (qint64 n = 2; n <= 40; ++n) {
        Card card = canvasCard(n, 1, 400 * n, 0, 300, 200);
        card.id = QUuid::createUuid(); // ids in no order the serials keep
        cards.append(card);
    }
    Project deck;
    for (const Card& card : std::as_const(cards))
        deck.cards.insert(card.id, card);
    const QList<EdgeData> edges
        = ExportCanvas { deck, DeckTheme::paperLight(), ConnectionStyle::Ink, {} }.edges();
    ASSERT_EQ(edges.size(), 39);
    // The root has no parent connector, so edge i belongs to card i + 1.
    for (qsizetype i = 0; i < edges.size(); ++i)
        EXPECT_EQ(edges.at(i).id, cards.at(i + 1).id) << i;
}

TEST(ExportCanvas, EdgesJoinParentsAndLinksButNotSynthesisOrMissingCards)
{
    Card root = canvasCard(1, std::nullopt, 0, 0, 300, 200);
    Card child = canvasCard(2, 1, 500, 0, 300, 200);
    child.branch = -1;
    Card orphan = canvasCard(3, 77, 0, 500, 300, 200); // its parent is gone
    Card other = canvasCard(4, 1, 500, 500, 300, 200);
    other.branch = 7;
    Project deck = test::deckOf({ root, child, orphan, other });
    deck.links = { test::linkBetween(1, 2, 4, LinkKind::User), test::linkBetween(2, 3, 4, LinkKind::Bridge),
        test::linkBetween(3, 1, 4, LinkKind::Synthesis), test::linkBetween(4, 2, 99, LinkKind::User) };
    const DeckTheme& theme = DeckTheme::paperLight();
    const QList<EdgeData> edges = ExportCanvas { deck, theme, ConnectionStyle::Ink, {} }.edges();

    QHash<QUuid, EdgeData> byId;
    for (const EdgeData& edge : edges)
        byId.insert(edge.id, edge);
    // Four edges: the child's and the other card's from their parents, none for the orphan, and
    // two links. The synthesis link and the one naming card 99, which isn't in the deck, give
    // none.
    ASSERT_EQ(edges.size(), 4);
    // Parent connectors come first, then the links in stored order.
    EXPECT_EQ(edges.at(2).id, deck.links.at(0).id);
    EXPECT_EQ(edges.at(3).id, deck.links.at(1).id);

    const EdgeData toChild = byId.value(child.id);
    EXPECT_EQ(toChild.kind, EdgeData::Kind::Path);
    // The child's branch of -1 takes faded ink rather than a branch colour.
    EXPECT_EQ(toChild.color, MarkPath::faded(theme.ink, 0.55));
    // The root spans 0 to 300 across and 0 to 200 down, so its right side's middle is (300, 100).
    EXPECT_EQ(toChild.p0, QPointF(300, 100)); // the root's right side, its middle
    EXPECT_EQ(toChild.p3, QPointF(500, 100));
    EXPECT_EQ(toChild.seed, EdgeData::seedOf(child.id));
    // Branch 7 picks a branch colour by its index modulo the theme's count.
    EXPECT_EQ(byId.value(other.id).color, theme.branches.at(7 % theme.branches.size()));
    EXPECT_FALSE(byId.contains(orphan.id));

    EXPECT_EQ(edges.at(2).kind, EdgeData::Kind::User);
    EXPECT_EQ(edges.at(2).color, theme.ink);
    EXPECT_EQ(edges.at(3).kind, EdgeData::Kind::Bridge);
    for (const EdgeData& edge : edges)
        EXPECT_FALSE(edge.fresh || edge.dimmed);
}

TEST(ExportCanvas, CardsTakeTheirMeasuredHeightInTheTheme)
{
    Card root = canvasCard(1, std::nullopt, 0, 0, 300, 200);
    root.themeHeights = QMap<QString, double> { { QStringLiteral("midnight"), 400 } };
    Card below = canvasCard(2, 1, 0, 900, 300, 200);
    const Project deck = test::deckOf({ root, below });
    const auto endOf = [&](const DeckTheme& theme) {
        return ExportCanvas { deck, theme, ConnectionStyle::Ink, {} }.edges().at(0).p0;
    };
    // The card below is straight under the root, so the connector leaves from the bottom middle.
    // That is (150, 200) on paper, and 400 down in midnight, where the root was measured at 400.
    EXPECT_EQ(endOf(DeckTheme::paperLight()), QPointF(150, 200));
    EXPECT_EQ(endOf(DeckTheme::midnight()), QPointF(150, 400));
}

class ExportCanvasPixels : public ::testing::TestWithParam<bool> { };

TEST_P(ExportCanvasPixels, FlatTableConnectorsBeneathCardsAndTheBrandLine)
{
    // The test parameter picks dark or light paper.
    const DeckTheme theme = DeckTheme::make(ThemeID::Paper, GetParam());
    Card root = canvasCard(1, std::nullopt, 0, 0, 300, 200);
    Card kept = canvasCard(2, 1, 700, 0, 300, 200);
    kept.kept = true;
    Card plain = canvasCard(3, 1, 700, 400, 300, 200);
    Project deck = test::deckOf({ root, kept, plain });
    deck.name = QStringLiteral("Plan");
    const QRectF bounds = *ExportCanvas::pictureBounds(deck);
    const QImage image = ExportCanvas { deck, theme, ConnectionStyle::Straight, bounds }.render(1);
    // The cards cover 0 to 1000 by 0 to 600; with 80 on every side that is 1160 by 760 at scale 1.
    ASSERT_EQ(image.size(), QSize(1160, 760));
    // Maps deck points to pixels by taking away the bounds' top-left corner, (-80, -80).
    const auto at
        = [&](double x, double y) { return image.pixel(int(x - bounds.left()), int(y - bounds.top())); };
    const QRgb table = theme.canvas.rgb();

    // Flat: the far corners and a gap between cards are the table colour itself.
    EXPECT_EQ(image.pixel(image.width() - 2, image.height() - 2), table);
    EXPECT_EQ(at(500, 500), table);
    // The straight connector from the root to the kept card crosses the gap at mid-height.
    EXPECT_GT(test::distance(at(500, 100), table), 20);
    // The kept card's corner is folded over; the plain card's same spot is flat paper.
    EXPECT_LT(test::distance(at(998, 2), table), 8);
    EXPECT_GT(test::distance(at(993, 7), at(993, 407)), 8);
    // The brand line begins 24 points from the edges: nothing above or left of it.
    EXPECT_EQ(image.pixel(12, 12), table);
    // Counts the pixels clearly off the table in the 20-by-20 square where the brand line begins.
    int marked = 0;
    for (int y = 24; y < 44; ++y)
        for (int x = 24; x < 44; ++x)
            marked += test::distance(image.pixel(x, y), table) > 30;
    EXPECT_GT(marked, 20);
    QDir().mkpath(QStringLiteral(QH_SPECIMEN_DIR));
    image.save(QStringLiteral(QH_SPECIMEN_DIR "/export-canvas-%1.png").arg(GetParam() ? "dark" : "light"));
}

INSTANTIATE_TEST_SUITE_P(LightAndDark, ExportCanvasPixels, ::testing::Bool());

TEST(ExportCanvas, WithoutConnectorsTheGapStaysBare)
{
    Card root = canvasCard(1, std::nullopt, 0, 0, 300, 200);
    Card child = canvasCard(2, 1, 700, 0, 300, 200);
    const Project deck = test::deckOf({ root, child });
    const QRectF bounds = *ExportCanvas::pictureBounds(deck);
    const DeckTheme& theme = DeckTheme::paperLight();
    const QImage image = ExportCanvas { deck, theme, ConnectionStyle::None, bounds }.render(1);
    // With no connectors, the mid-gap point (500, 100), which the straight connector crosses in
    // the pixel test, stays exactly the table colour.
    EXPECT_EQ(image.pixel(int(500 - bounds.left()), int(100 - bounds.top())), theme.canvas.rgb());
}

} // namespace
} // namespace qh
