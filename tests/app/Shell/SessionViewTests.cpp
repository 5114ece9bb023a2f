/*
 * Tests the session view. It covers the fixed order of its layers, which layers show for which
 * session state, where the key card sits, how the starting card maps to the screen, and the
 * readiness watch over the preferences. Session state is changed through SessionStage's setters,
 * and the view is read through shows and layer, so each test drives the session and inspects the
 * view without any clicks.
 */
#include "Shell/ReadinessWatch.h"
#include "Shell/SessionView.h"
#include "app/Session/SessionStage.h"

#include "Session/SessionNavigator.h"
#include "app/App/SettingsFixture.h"
#include "app/Session/SessionTestSupport.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using namespace qh;
using namespace qh::sessiontest;

namespace {

class SessionViewTest : public SettingsFixture {
protected:
    // Every session built here shares the fixture's fake host and manual clock.
    std::unique_ptr<ProjectSession> openSession(const Project& deck)
    {
        return std::make_unique<ProjectSession>(deck, host, clock, &host);
    }

    FakeHost host;
    ManualClock clock;
};

TEST_F(SessionViewTest, LayersStackInTheirFixedOrderWhateverOrderTheyArrive)
{
    auto session = openSession(settledDeck(QStringLiteral("Deck")));
    SessionView view(*session, open(), DeckTheme::paperLight());
    // The canvas is left out of the arrivals; the view has it already, and it must still end up
    // first.
    QList<SessionView::Layer> arrival = SessionView::stackingOrder();
    arrival.removeOne(SessionView::Layer::Canvas);
    // The fixed seed 7 gives the same shuffled arrival order on every run.
    std::shuffle(arrival.begin(), arrival.end(), std::mt19937(7));
    for (SessionView::Layer layer : arrival) {
        auto* widget = new QWidget;
        // The object name carries the layer number only to tell the widgets apart.
        widget->setObjectName(QString::number(int(layer)));
        view.setLayer(layer, widget);
    }
    QList<SessionView::Layer> stacked;
    // Walks the view's children in list order, which Qt keeps as stacking order from back to
    // front, and records each child that is a layer.
    for (QObject* child : view.children()) {
        for (SessionView::Layer layer : SessionView::stackingOrder()) {
            if (view.layer(layer) == child)
                stacked.append(layer);
        }
    }
    EXPECT_EQ(stacked, SessionView::stackingOrder());
    EXPECT_EQ(stacked.front(), SessionView::Layer::Canvas);
    // The thinking panel lies in front of the chrome, and the build questions, which dim
    // the whole window, in front of both.
    EXPECT_LT(
        stacked.indexOf(SessionView::Layer::Chrome), stacked.indexOf(SessionView::Layer::ThinkingPanel));
    // The last two layers must be the consent card and then the path choice.
    EXPECT_EQ(stacked.mid(stacked.size() - 2),
        (QList<SessionView::Layer> { SessionView::Layer::BuildConsent, SessionView::Layer::PathChoice }));
}

TEST_F(SessionViewTest, EachLayerShowsWhileItsSessionFieldSaysSo)
{
    using L = SessionView::Layer;
    auto empty
        = openSession(Project::create(QUuid::createUuid(), QStringLiteral("New project"), test::testTime()));
    SessionView emptyView(*empty, open(), DeckTheme::paperLight());
    // An empty project that needs a key shows the composer but holds the key card back, since it
    // has no starting card yet.
    SessionStage::dealing(*empty).setNeedsKey(true);
    EXPECT_TRUE(emptyView.shows(L::RootComposer));
    EXPECT_FALSE(emptyView.shows(L::KeyEntry)) << "the key card waits for a starting card";

    auto session = openSession(settledDeck(QStringLiteral("Deck")));
    SessionView view(*session, open(), DeckTheme::paperLight());
    auto* openCard = new QWidget;
    view.setLayer(L::OpenCard, openCard);
    EXPECT_FALSE(view.shows(L::RootComposer));
    EXPECT_TRUE(view.shows(L::Canvas));
    EXPECT_TRUE(view.shows(L::Chrome));

    SessionStage::panels(*session).setOpenCardID(QUuid::createUuid());
    EXPECT_FALSE(view.shows(L::OpenCard)) << "an id that names no card shows no overlay";
    // The first of the sorted card ids names a card that exists, so the overlay now shows.
    SessionStage::panels(*session).setOpenCardID(session->project().cards.sortedKeys().front());
    EXPECT_TRUE(view.shows(L::OpenCard));
    EXPECT_FALSE(openCard->isHidden()) << "the widget follows the session's signal";
    SessionStage::panels(*session).setOpenCardID(std::nullopt);
    EXPECT_TRUE(openCard->isHidden());

    // On a deck that has cards, needing a key does show the key entry.
    SessionStage::dealing(*session).setNeedsKey(true);
    EXPECT_TRUE(view.shows(L::KeyEntry));
    SessionStage::panels(*session).setDeckOpen(true);
    EXPECT_TRUE(view.shows(L::DeckLayer));
    SessionStage::panels(*session).setLanding(true);
    EXPECT_TRUE(view.shows(L::LandingProgress));
    SessionStage::panels(*session).setOpenLandingID(QUuid::createUuid());
    EXPECT_FALSE(view.shows(L::LandingSheet)) << "an id that names no landing shows no sheet";
}

TEST(SessionViewPlacementTest, KeyCardSitsUnderTheStartingCardAboveTheFloor)
{
    const struct {
        const char* name;
        QRectF root;
        QSizeF viewport;
        QPointF centre;
    } cases[] = {
        { "130 below the bottom edge", QRectF(100, 100, 300, 200), QSizeF(1200, 800), QPointF(250, 430) },
        { "held at the viewport height − 160", QRectF(100, 500, 300, 200), QSizeF(1200, 800),
            QPointF(250, 640) },
        { "exactly at the floor", QRectF(0, 410, 200, 100), QSizeF(1200, 800), QPointF(100, 640) },
    };
    // The centre keeps the root's x and takes y as the lesser of the root's bottom plus 130 and
    // the viewport height minus 160. For example, 300 + 130 = 430; 700 + 130 = 830 is held at 640;
    // and 510 + 130 = 640 is exactly the floor.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SessionView::keyEntryCentre(c.root, c.viewport), c.centre);
    }
}

TEST_F(SessionViewTest, TheKeyCardFollowsTheStartingCardAtAnyZoom)
{
    auto session = openSession(settledDeck(QStringLiteral("Deck")));
    SessionView view(*session, open(), DeckTheme::paperLight());
    view.resize(1200, 800);
    const Card root = *session->project().root();
    Camera camera = session->view().camera();
    // Halves the zoom, so the on-screen rectangle must be half the card's size.
    camera.scale = 0.5;
    SessionStage::view(*session).setCamera(camera);
    // The top-left must match the navigator's screen mapping of the card's top-left, so the key
    // card follows the camera's offset as well as its scale.
    const QRectF onScreen = *view.rootOnScreen();
    EXPECT_EQ(onScreen.topLeft(), session->navigator().screenPoint(root.frame().topLeft()));
    EXPECT_DOUBLE_EQ(onScreen.width(), root.width * 0.5);
    EXPECT_DOUBLE_EQ(onScreen.height(), root.height * 0.5);
}

TEST_F(SessionViewTest, ReadinessIsToldOnlyWhenTheSettingsTurnUsable)
{
    Preferences& prefs = open();
    ASSERT_FALSE(prefs.isConfigured());
    ReadinessWatch watch(prefs);
    QSignalSpy ready(&watch, &ReadinessWatch::becameReady);
    // A custom provider with only a base URL is not yet usable; setting a model makes it usable,
    // which fires the signal once.
    prefs.setProviderKind(ProviderConfig::Kind::Custom);
    prefs.setCustomBaseURL(QStringLiteral("http://127.0.0.1:9/v1"));
    EXPECT_EQ(ready.size(), 0);
    prefs.setCustomModel(QStringLiteral("local"));
    EXPECT_EQ(ready.size(), 1);
    prefs.setCustomModel(QStringLiteral("other"));
    EXPECT_EQ(ready.size(), 1) << "still usable is no change";
    // Clearing the model makes the settings unusable, so setting it again is a second transition
    // and a second signal.
    prefs.setCustomModel(QString());
    prefs.setCustomModel(QStringLiteral("back"));
    EXPECT_EQ(ready.size(), 2);

    // A watch created over settings that are already usable takes that state as its starting
    // value, so a later change sends nothing.
    ReadinessWatch already(prefs);
    QSignalSpy none(&already, &ReadinessWatch::becameReady);
    prefs.setCustomModel(QStringLiteral("again"));
    EXPECT_EQ(none.size(), 0) << "the first value is not a change";
}

} // namespace
