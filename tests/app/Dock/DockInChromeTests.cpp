/*
 * Puts the dock band inside a real chrome layer, over the shade that draws its shadows, and checks
 * the stacking, the pointer mask and the shadows as a card opens and closes, both with motion
 * reduced and with it on. The fixture starts the app on a seeded deck that the settings name as
 * the last project. show() builds the chrome with a service that makes a DockLayer.
 */
#include "app/App/AppTestSupport.h"

#include "App/Preferences.h"
#include "App/SettingsStore.h"
#include "Chrome/CanvasLegend.h"
#include "Chrome/ChromeLayer.h"
#include "Chrome/ChromeShade.h"
#include "Dock/ControlDock.h"
#include "Dock/DockLayer.h"
#include "Session/ProjectSession.h"
#include "Session/SessionOverlays.h"

#include <QTest>

namespace qh::apptest {
namespace {

using sessiontest::settledDeck;

// The dock band as the deck's view has it: the fourth layer of the chrome, over the
// shade that draws its shadows.
class DockInChromeTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        const Project trip = settledDeck("Trip");
        seed({ trip });
        // Naming the deck as the last project makes start() open it, which the assertion below
        // confirms.
        SettingsStore(folder.filePath("Settings.json"), {}).setLastProject(trip.id);
        start();
        ASSERT_EQ(app->session()->project().id, trip.id);
    }

    // Destroying the host deletes the shade and the chrome, both its children, so the raw pointers
    // live exactly as long as Shown.
    struct Shown {
        QWidget host;
        ChromeShade* shade = nullptr;
        ChromeLayer* chrome = nullptr;
    };
    std::unique_ptr<Shown> show()
    {
        auto shown = std::make_unique<Shown>();
        shown->host.resize(1000, 700);
        const DeckTheme theme = DeckTheme::paperLight();
        ChromeServices services;
        Preferences& prefs = app->prefs();
        // The factory hands the chrome a DockLayer for its session and theme, with empty dock
        // services.
        services.dock = [&prefs](ProjectSession& session, const DeckTheme& t) -> QWidget* {
            return new DockLayer(session, prefs, t, {});
        };
        shown->chrome = new ChromeLayer(*app, *app->session(), theme, services);
        shown->shade = new ChromeShade(*app->session(), *shown->chrome, theme, &shown->host);
        // The chrome joins the host after the shade was made a child, so it stacks above the
        // shade.
        shown->chrome->setParent(&shown->host);
        shown->shade->setGeometry(shown->host.rect());
        shown->chrome->setGeometry(shown->host.rect());
        shown->host.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&shown->host));
        return shown;
    }
    QUuid cardID(int index) const { return app->session()->project().sortedCards().at(index).id; }
    // A point lies in shadow when any raised part with some opacity covers it.
    static bool shadowUnder(const ChromeLayer& chrome, QPoint at)
    {
        const QList<ChromeLayer::RaisedPart> parts = chrome.raisedParts();
        return std::any_of(parts.begin(), parts.end(),
            [&](const ChromeLayer::RaisedPart& part) { return part.opacity > 0 && part.rect.contains(at); });
    }
};

// With motion reduced, the cover takes effect at once: the plate leaves the mask and its shadow
// goes in the same step, and both return as soon as the card closes.
TEST_F(DockInChromeTest, TheBandIsTheFourthLayerAndItsShadowsLieInTheShade)
{
    app->setReduceMotion(true);
    auto shown = show();
    ChromeLayer& chrome = *shown->chrome;
    DockLayer* band = chrome.dockLayer();
    ASSERT_TRUE(band);
    const QObjectList order = chrome.children();
    // Child order is stacking order, with later children drawn over earlier ones.
    EXPECT_LT(order.indexOf(chrome.bar()), order.indexOf(band)) << "over the top bar";
    EXPECT_LT(order.indexOf(band), order.indexOf(chrome.legend())) << "under the legend";

    const QPoint plate = band->mapTo(&chrome, band->dock()->geometry().center());
    EXPECT_TRUE(chrome.mask().contains(plate)) << "the plate takes the pointer through the chrome";
    EXPECT_TRUE(shadowUnder(chrome, plate));
    // The middle of the chrome is outside the mask, so clicks there reach whatever lies below.
    EXPECT_FALSE(chrome.mask().contains(QPoint(chrome.width() / 2, chrome.height() / 2)));

    app->session()->overlays().openCard(cardID(1));
    EXPECT_FALSE(chrome.mask().contains(plate)) << "covered, the band leaves the chrome at once";
    EXPECT_FALSE(shadowUnder(chrome, plate));
    app->session()->overlays().closeCard();
    EXPECT_TRUE(chrome.mask().contains(plate));
    EXPECT_TRUE(shadowUnder(chrome, plate));
}

// With motion on, the mask drops the plate at once, while a ghost picture of the band stays over
// it and keeps its shadow until the fade ends. On closing, the plate takes clicks again before the
// opacity has climbed back to one.
TEST_F(DockInChromeTest, AFadingBandLetsClicksThroughWhileTheShadeFadesItsPicture)
{
    app->setReduceMotion(false);
    auto shown = show();
    ChromeLayer& chrome = *shown->chrome;
    DockLayer* band = chrome.dockLayer();
    ASSERT_TRUE(band);
    const QPoint plate = band->mapTo(&chrome, band->dock()->geometry().center());
    app->session()->overlays().openCard(cardID(1));
    EXPECT_FALSE(chrome.mask().contains(plate));
    ASSERT_TRUE(band->ghost());
    EXPECT_TRUE(QRect(band->ghost()->at, band->ghost()->image.deviceIndependentSize().toSize())
                    .contains(band->mapFromParent(plate)))
        << "the picture covers the plate";
    EXPECT_TRUE(shadowUnder(chrome, plate)) << "the shadows fade with it";
    EXPECT_TRUE(test::waitFor([&] { return !band->ghost(); }, 5000));
    EXPECT_FALSE(shadowUnder(chrome, plate));

    app->session()->overlays().closeCard();
    EXPECT_TRUE(chrome.mask().contains(plate)) << "back, it takes clicks while it fades in";
    EXPECT_TRUE(test::waitFor([&] { return band->bandOpacity() == 1; }, 5000));
}

} // namespace
} // namespace qh::apptest
