#include "Canvas/OverviewMap.h"
#include "app/Session/SessionStage.h"

#include "CanvasTestSupport.h"
#include "Session/SessionEdits.h"
#include "Session/SessionNavigator.h"

#include <QTest>

#include <algorithm>

namespace qh::canvastest {

namespace {

class OverviewLayerTest : public CanvasTest {
protected:
    // A second table over the same session, drawn once: nothing kept from before.
    QImage freshFrame()
    {
        CanvasWidget fresh(*session);
        fresh.resize(canvas->size());
        fresh.setTheme(canvas->theme());
        const QImage image = fresh.grab().toImage();
        EXPECT_EQ(fresh.overview().layerBuilds(), 1u);
        return image;
    }
    QRect onScreen(const QRectF& world) const
    {
        return QRectF(session->navigator().screenPoint(world.topLeft()),
            session->navigator().screenPoint(world.bottomRight()))
            .toAlignedRect();
    }
    quint64 builds() const { return canvas->overview().layerBuilds(); }
    // How many pixels differ between two frames of the same size.
    // The most any colour channel of a pixel differs between two frames of the same size.
    static int largestChannelStep(const QImage& a, const QImage& b)
    {
        int largest = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x) {
                const QRgb p = a.pixel(x, y);
                const QRgb q = b.pixel(x, y);
                largest = std::max({ largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                    std::abs(qBlue(p) - qBlue(q)) });
            }
        return largest;
    }
    static int differing(const QImage& a, const QImage& b)
    {
        int count = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                count += a.pixel(x, y) != b.pixel(x, y);
        return count;
    }
};

const Camera mapCamera { 400, 400, 0.1 };

TEST_F(OverviewLayerTest, AKeptMapDrawsWhatAFreshOneDraws)
{
    show(smallDeck(), mapCamera);
    SessionStage::view(*session).setSelection({ cardId(1) });
    const QImage first = frame();
    EXPECT_EQ(builds(), 1u);
    EXPECT_EQ(differing(frame(), first), 0);
    EXPECT_EQ(builds(), 1u); // the same camera copies the kept map
    EXPECT_EQ(differing(first, freshFrame()), 0);

    // Pans by whole pixels move the kept map and draw only what came into view, and
    // match a map drawn afresh there; from (500, 400) back to the start the edge of what
    // came into view runs through the deck.
    const QList<QPointF> pans { { 37, 23 }, { -11, 5 }, { 60, -80 }, { 500, 400 }, { 0, 0 }, { -500, 390 } };
    for (const QPointF pan : pans) {
        SCOPED_TRACE(QStringLiteral("pan %1, %2").arg(pan.x()).arg(pan.y()).toStdString());
        SessionStage::view(*session).setCamera(Camera { 400 + pan.x() / 0.1, 400 + pan.y() / 0.1, 0.1 });
        const QImage panned = frame();
        EXPECT_EQ(builds(), 1u);
        EXPECT_EQ(differing(panned, freshFrame()), 0);
    }

    // A selection goes on top of the kept map.
    SessionStage::view(*session).setSelection({ cardId(2) });
    const QImage selected = frame();
    EXPECT_EQ(builds(), 1u);
    EXPECT_EQ(differing(selected, freshFrame()), 0);

    // A pan farther than the view draws the map again.
    SessionStage::view(*session).setCamera(Camera { 400 + 1200 / 0.1, 400, 0.1 });
    frame();
    EXPECT_EQ(builds(), 2u);
}

TEST_F(OverviewLayerTest, PannedTitlesMatchAFreshMap)
{
    // At 0.18 the cards carry their titles; a pan takes card 1 out of the image and
    // back, its title laid out again.
    show(smallDeck(), Camera { 400, 400, 0.18 });
    ASSERT_TRUE(OverviewMap::showsTitles(0.18));
    frame();
    for (const QPointF pan : { QPointF(23, -17), QPointF(900, 0), QPointF(0, 0) }) {
        SCOPED_TRACE(QStringLiteral("pan %1, %2").arg(pan.x()).arg(pan.y()).toStdString());
        SessionStage::view(*session).setCamera(Camera { 400 + pan.x() / 0.18, 400 + pan.y() / 0.18, 0.18 });
        EXPECT_EQ(differing(frame(), freshFrame()), 0);
    }
    EXPECT_EQ(builds(), 1u);
}

TEST_F(OverviewLayerTest, TheMapIsDrawnAgainAfterADeckChangeAZoomOrATheme)
{
    show(smallDeck(), mapCamera);
    const QImage first = frame();
    const quint64 before = builds();
    // Card 2 lies at world (500, 400) to (800, 600).
    const QRect cardTwo = onScreen(QRectF(500, 400, 300, 200));
    auto changedIn = [](const QImage& a, const QImage& b, const QRect& box) {
        return differing(a.copy(box), b.copy(box));
    };

    session->edits().deleteCards({ cardId(2) });
    const QImage afterDelete = frame();
    EXPECT_EQ(builds(), before + 1);
    EXPECT_GT(changedIn(first, afterDelete, cardTwo), cardTwo.width() * cardTwo.height() / 2);
    EXPECT_EQ(differing(afterDelete, freshFrame()), 0);

    // A frame at a new scale is drawn straight; the next at the same scale keeps it.
    SessionStage::view(*session).setCamera(Camera { 400, 400, 0.12 });
    const QImage straight = frame();
    EXPECT_EQ(builds(), before + 1);
    const QImage zoomed = frame();
    EXPECT_EQ(builds(), before + 2);
    EXPECT_EQ(differing(zoomed, freshFrame()), 0);
    EXPECT_LE(largestChannelStep(straight, zoomed), 2);

    DeckTheme other = canvas->theme();
    other.card = QColor(20, 30, 40);
    canvas->setTheme(other);
    const QImage themed = frame();
    EXPECT_EQ(builds(), before + 3);
    const QRect cardOne = onScreen(QRectF(0, 400, 300, 200));
    EXPECT_GT(changedIn(zoomed, themed, cardOne), cardOne.width() * cardOne.height() / 2);
    EXPECT_EQ(differing(themed, freshFrame()), 0);
}

// Card 1 lies at world (0, 400) to (300, 600), card 2 at (500, 400) to (800, 600).
TEST_F(OverviewLayerTest, AZoomStretchesTheKeptMapUntilTheCameraRests)
{
    // Card 1 lies just past the left edge of the kept map, where a zoom out uncovers it.
    show(smallDeck(), Camera { 5350, 500, 0.1 });
    frame();
    const quint64 before = builds();
    auto pixelAt = [this](const QImage& image, QPointF world) {
        return image.pixel(session->navigator().screenPoint(world).toPoint());
    };
    auto near = [](QRgb a, QRgb b) {
        return std::max({ std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                   std::abs(qBlue(a) - qBlue(b)) })
            <= 6;
    };

    // The first frame at a new scale goes straight; while the scale keeps changing the
    // kept map stands in, stretched, with what a zoom out uncovers drawn around it.
    SessionStage::view(*session).setCamera(Camera { 5350, 500, 0.095 });
    frame();
    EXPECT_FALSE(canvas->overview().stretched());
    for (const double scale : { 0.09, 0.093 }) {
        SCOPED_TRACE(scale);
        SessionStage::view(*session).setCamera(Camera { 5350, 500, scale });
        const QImage stretched = frame();
        EXPECT_TRUE(canvas->overview().stretched());
        EXPECT_EQ(builds(), before);
        const QImage crisp = freshFrame();
        EXPECT_GT(differing(stretched, crisp), 0);
        // Each card still lies where the camera puts it: card 2 in the stretched map,
        // card 1 in the strip drawn beside it.
        for (const QPointF middle : { QPointF(650, 500), QPointF(150, 500) }) {
            EXPECT_NE(pixelAt(crisp, middle), crisp.pixel(990, 10)); // on a card, not the table
            EXPECT_TRUE(near(pixelAt(stretched, middle), pixelAt(crisp, middle)));
        }
    }
    // Another frame while the camera is still on its way, as for a hover, stretches too.
    frame();
    EXPECT_TRUE(canvas->overview().stretched());
    EXPECT_EQ(builds(), before);

    // At rest the map is drawn anew at the scale reached.
    canvas->settleCamera();
    const QImage rested = frame();
    EXPECT_FALSE(canvas->overview().stretched());
    EXPECT_EQ(builds(), before + 1);
    EXPECT_EQ(differing(rested, freshFrame()), 0);
}

TEST_F(OverviewLayerTest, AStretchedMapIsDrawnAnewOnceTheCameraRestsByItself)
{
    show(smallDeck(), mapCamera);
    canvas->show();
    frame();
    for (const double scale : { 0.105, 0.11 }) {
        SessionStage::view(*session).setCamera(Camera { 400, 400, scale });
        frame();
    }
    ASSERT_TRUE(canvas->overview().stretched());
    const quint64 stretchedAt = builds();
    // No one says the camera rests: the table waits for it to hold still, then redraws.
    EXPECT_TRUE(test::waitFor([&] { return builds() > stretchedAt; }, 5000));
    EXPECT_FALSE(canvas->overview().stretched());
}

} // namespace

} // namespace qh::canvastest
