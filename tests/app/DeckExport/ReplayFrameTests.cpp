#include "DeckExport/ReplayFrame.h"

#include "Design/Theme/DeckTheme.h"
#include "app/Design/PixelProbe.h"
#include "core/TestDecks.h"

#include <QDir>

#include <gtest/gtest.h>

namespace qh {
namespace {

Card frameCard(qint64 n, std::optional<qint64> parent, double x, double y)
{
    Card card = test::cardAt(n, parent);
    card.x = x;
    card.y = y;
    card.width = 300;
    card.height = 200;
    card.branch = 1;
    if (!parent)
        card.origin = CardOrigin::Root;
    return card;
}

struct TwoCards {
    Card root = frameCard(1, std::nullopt, 0, 0);
    Card child = frameCard(2, 1, 600, 0);
    Project deck = test::deckOf({ root, child });

    ReplayFrame frame(const DeckTheme& theme, double progress, bool entering = true) const
    {
        ReplayFrame f;
        f.project = deck;
        f.shown = entering ? QSet<QUuid> { root.id } : QSet<QUuid> { root.id, child.id };
        if (entering)
            f.entering = child.id;
        f.progress = progress;
        f.camera = QRectF(-50, -400, 1000, 1000); // scale 1, centre (450, 100)
        f.theme = theme;
        f.style = ConnectionStyle::Straight;
        return f;
    }
};

// Frame pixels of a world point under the camera of TwoCards.
QPoint framePoint(double x, double y)
{
    return QPoint(int(x - 450 + 800), int(y - 100 + 500));
}

TEST(ReplayFrame, CameraScaleFitsTheFrameAndNeverEnlarges)
{
    const struct {
        QRectF camera;
        double scale;
    } cases[] = {
        { QRectF(0, 0, 3200, 1000), 0.5 },
        { QRectF(0, 0, 800, 500), 1 },
        { QRectF(0, 0, 1600, 4000), 0.25 },
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(ReplayFrame::scaleFor(c.camera), c.scale);
    // The camera's centre is the frame's centre.
    EXPECT_EQ(ReplayFrame::transformFor(QRectF(0, 0, 3200, 1000)).map(QPointF(1600, 500)), QPointF(800, 500));
}

TEST(ReplayFrame, EdgesOnlyBetweenVisibleCardsAndNeverLinks)
{
    const TwoCards cards;
    Project deck = cards.deck;
    deck.links = { test::linkBetween(1, 1, 2, LinkKind::User) };
    ReplayFrame frame = cards.frame(DeckTheme::paperLight(), 0);
    frame.project = deck;
    ASSERT_EQ(frame.edges().size(), 1);
    EXPECT_EQ(frame.edges().at(0).id, cards.child.id);
    frame.entering.reset();
    EXPECT_TRUE(frame.edges().isEmpty());
    frame.shown = { cards.child.id }; // its parent not shown
    EXPECT_TRUE(frame.edges().isEmpty());
}

class ReplayFramePixels : public ::testing::TestWithParam<bool> { };

TEST_P(ReplayFramePixels, TheEnteringCardFadesRisesAndGrowsOverItsWholeConnector)
{
    const DeckTheme theme = DeckTheme::make(ThemeID::Paper, GetParam());
    const TwoCards cards;
    const QRgb table = theme.canvas.rgb();
    // The starting card's dark paper stands out from the table in every theme.
    const auto rootEntering = [&](double progress) {
        ReplayFrame frame = cards.frame(theme, progress);
        frame.shown = {};
        frame.entering = cards.root.id;
        return frame.render();
    };
    const QImage start = rootEntering(0);
    const QImage half = rootEntering(0.5);
    const QImage end = rootEntering(1);
    ReplayFrame settledFrame = cards.frame(theme, 1, false);
    settledFrame.shown = { cards.root.id };
    const QImage settled = settledFrame.render();
    ASSERT_EQ(start.size(), QSize(1600, 1000));
    QDir().mkpath(QStringLiteral(QH_SPECIMEN_DIR));
    cards.frame(theme, 0.5)
        .render()
        .save(QStringLiteral(QH_SPECIMEN_DIR "/replay-frame-half-%1.png").arg(GetParam() ? "dark" : "light"));

    // A point low on the card's paper, clear of its text.
    const QPoint paper = framePoint(150, 190);
    EXPECT_EQ(start.pixel(paper), table) << "invisible at the start";
    const int full = test::distance(end.pixel(paper), table);
    EXPECT_GT(full, 40);
    EXPECT_NEAR(test::distance(half.pixel(paper), table), full / 2.0, full / 4.0 + 2) << "half opacity";
    // At half progress the card is at 95 % about its centre and 12 points low: its top
    // edge lies at 100 − 95 + 12 = 17 points, so the row at 4 points is still table.
    EXPECT_EQ(half.pixel(framePoint(150, 4)), table);
    EXPECT_NE(end.pixel(framePoint(150, 4)), table);
    EXPECT_EQ(end, settled) << "at 1 it can't be told from a shown card";

    // The child's connector is drawn whole while the child is still invisible.
    const QImage childStart = cards.frame(theme, 0).render();
    EXPECT_GT(test::distance(childStart.pixel(framePoint(450, 100)), table), 20);
    EXPECT_EQ(childStart.pixel(framePoint(750, 190)), table);
}

TEST_P(ReplayFramePixels, AWideCameraHalvesTheTableButNotTheBrandLine)
{
    const DeckTheme theme = DeckTheme::make(ThemeID::Paper, GetParam());
    const TwoCards cards;
    ReplayFrame wide = cards.frame(theme, 1, false);
    wide.camera = QRectF(150 - 1600, 100 - 500, 3200, 1000); // centred on the root, scale 0.5
    ReplayFrame near = wide;
    near.camera = QRectF(150 - 400, 100 - 250, 800, 500); // scale 1
    const QImage small = wide.render();
    const QImage large = near.render();
    const QRgb table = theme.canvas.rgb();
    // The root spans 150 × 100 pixels about the centre at 0.5, 300 × 200 at 1.
    EXPECT_NE(small.pixel(730, 545), table);
    EXPECT_EQ(small.pixel(715, 545), table);
    EXPECT_NE(large.pixel(660, 595), table);
    EXPECT_EQ(large.pixel(640, 595), table);
    EXPECT_EQ(small.copy(0, 0, 400, 100), large.copy(0, 0, 400, 100));
    EXPECT_EQ(small.pixel(20, 20), table);
}

INSTANTIATE_TEST_SUITE_P(LightAndDark, ReplayFramePixels, ::testing::Bool());

} // namespace
} // namespace qh
