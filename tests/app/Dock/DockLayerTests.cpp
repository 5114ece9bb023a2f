/*
 * Drives a live DockLayer over a session built from test parts. A manual clock times the tip's
 * grace as the tests advance it, a fake host's reduced-motion switch picks between instant and
 * animated changes, and a preferences hints switch brings the strip. Fades that run with motion on
 * are waited out in real time with waitFor. The tests cover the tip binding, covers and fades, the
 * strip and trail following selection and focus, the zoom buttons, the tools and More menus,
 * narrowing densities, crumb clicks, drag forwarding and saved pictures.
 */
#include "BuildSide/BuildQuestions.h"
#include "Dock/ContextStrip.h"
#include "Dock/ControlDock.h"
#include "Dock/CurrentPathTrail.h"
#include "Dock/DockButton.h"
#include "Dock/DockLayer.h"
#include "Dock/DockTipView.h"
#include "Dock/DropForwarder.h"
#include "Dock/MoreActions.h"
#include "app/Session/SessionStage.h"

#include "Session/SessionEdits.h"
#include "Session/SessionLandings.h"
#include "Session/SessionNavigator.h"
#include "Session/SessionOverlays.h"
#include "Session/SessionThinking.h"
#include "app/App/SettingsFixture.h"
#include "app/Session/SessionTestSupport.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace qh;
using namespace qh::sessiontest;
using namespace std::chrono_literals;

namespace {

// Motion is reduced unless a test turns it off, and hints start off, so a strip appears only where
// a test asks for one.
class DockLayerTest : public SettingsFixture {
protected:
    void SetUp() override
    {
        host.reduceMotionOn = true;
        Project deck
            = settledDeck(QStringLiteral("Deck"), { "Root thought", "First", "Second", "Third", "Fourth" });
        // A chain: root, First, Second, Third; Fourth hangs from the root too.
        const QList<Card> cards = deck.sortedCards();
        // Only Second and Third are re-parented here, which makes Third's path four cards long.
        deck.cards.update(cards[2].id, [&](Card& card) { card.parentID = cards[1].id; });
        deck.cards.update(cards[3].id, [&](Card& card) { card.parentID = cards[2].id; });
        // The session shares the host and the clock, so the tests steer its motion and timing
        // through them.
        session = std::make_unique<ProjectSession>(deck, host, clock, &host);
        SessionStage::view(*session).setViewport({ 1280, 820 });
        prefs = &open();
        prefs->setShowHints(false);
    }
    QUuid idOf(int index) const { return session->project().sortedCards()[index].id; }
    // The layer is made a child of the shown stage; tests that need it on screen still call show()
    // on it.
    std::unique_ptr<DockLayer> layer(const DeckTheme& theme = DeckTheme::paperLight())
    {
        // A layer of the window, as the deck's view holds it.
        stage.resize(1280, 820);
        stage.show();
        auto made = std::make_unique<DockLayer>(*session, *prefs, theme, DockServices {}, &stage);
        made->resize(1280, 820);
        return made;
    }

    FakeHost host;
    ManualClock clock;
    QWidget stage;
    std::unique_ptr<ProjectSession> session;
    Preferences* prefs = nullptr;
};

// Saves a picture for a person to look at when QH_PROBE_DIR names a folder.
void keep(const QImage& image, const QString& name)
{
    const QString folder = qEnvironmentVariable("QH_PROBE_DIR");
    if (!folder.isEmpty())
        image.save(QDir(folder).filePath(name + ".png"));
}

// Set shows a tip at once. Leave binds whatever afterLeaving leaves, so a control clears only its
// own tip, and a cleared tip stays shown for 0.15 s of the manual clock: 149 ms keeps it and one
// more millisecond removes it. Setting any tip within that grace cancels the pending clear; the
// last case repeats this to show that no old clear fires later.
TEST_F(DockLayerTest, TipsShowAtOnceAndAClearWaitsAndReadsTheTipAgain)
{
    const DockTip a { "Zoom out", "Ctrl+−" };
    const DockTip b { "Actual size", "Ctrl+0" };
    // Each step names its action, the tip it uses, how far to advance the clock, and the tip
    // expected on show after it.
    struct Step {
        enum { Set, Clear, Leave, Wait } kind;
        std::optional<DockTip> tip;
        std::chrono::milliseconds wait {};
        std::optional<DockTip> shown;
    };
    using S = Step;
    const struct {
        const char* name;
        QList<Step> steps;
    } cases[] = {
        { "B entered before A left",
            { { S::Set, a, {}, a }, { S::Set, b, {}, b }, { S::Leave, a, {}, b },
                { S::Wait, {}, 300ms, b } } },
        { "A left, B entered within the grace",
            { { S::Set, a, {}, a }, { S::Leave, a, {}, a }, { S::Wait, {}, 100ms, a }, { S::Set, b, {}, b },
                { S::Wait, {}, 100ms, b }, { S::Wait, {}, 300ms, b } } },
        { "leaving the dock keeps the tip 0.15 s",
            { { S::Set, a, {}, a }, { S::Leave, a, {}, a }, { S::Wait, {}, 149ms, a },
                { S::Wait, {}, 1ms, {} } } },
        { "re-entered within the grace, again and again",
            { { S::Set, a, {}, a }, { S::Leave, a, {}, a }, { S::Wait, {}, 100ms, a }, { S::Set, a, {}, a },
                { S::Wait, {}, 100ms, a }, { S::Leave, a, {}, a }, { S::Wait, {}, 100ms, a },
                { S::Set, a, {}, a }, { S::Wait, {}, 400ms, a } } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh layer, so no grace left by one case reaches the next.
        auto dock = layer();
        const DockTip::Binding binding = dock->tipBinding();
        int index = 0;
        for (const Step& step : c.steps) {
            SCOPED_TRACE(index++);
            switch (step.kind) {
            case S::Set:
                binding.set(step.tip);
                break;
            case S::Clear:
                binding.set(std::nullopt);
                break;
            case S::Leave:
                // Leave feeds the bound tip and the leaving control's own tip through
                // afterLeaving, as a control does when the pointer leaves it.
                binding.set(DockButton::afterLeaving(binding.get(), *step.tip));
                break;
            case S::Wait:
                clock.advance(step.wait);
                break;
            }
            EXPECT_EQ(dock->shownTip(), step.shown);
        }
    }
}

// Entering the readout before zoom out is left means the leave finds the readout's tip bound and
// keeps it. The strip returns only after the last leave and the 150 ms grace.
TEST_F(DockLayerTest, SlidingOverTheButtonsSwapsTheTipWithoutLettingTheStripBack)
{
    prefs->setShowHints(true);
    auto dock = layer();
    dock->show();
    DockButton* zoomOut = dock->dock()->button("Zoom out");
    DockButton* readout = dock->dock()->readout();
    ASSERT_TRUE(zoomOut && readout);
    EXPECT_TRUE(dock->strip()->isVisible());
    // Sent straight to the buttons, these events drive their hover handling without moving a real
    // pointer.
    QEnterEvent enter({}, {}, {});
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(zoomOut, &enter);
    EXPECT_EQ(dock->shownTip()->title, "Zoom out");
    EXPECT_FALSE(dock->strip()->isVisible()) << "the tip takes the slot";
    EXPECT_TRUE(dock->tipView()->isVisible());
    QCoreApplication::sendEvent(readout, &enter);
    QCoreApplication::sendEvent(zoomOut, &leave);
    EXPECT_EQ(dock->tip()->title, "Actual size") << "zoom out leaves the readout's tip alone";
    EXPECT_FALSE(dock->strip()->isVisible());
    QCoreApplication::sendEvent(readout, &leave);
    clock.advance(150ms);
    EXPECT_EQ(dock->shownTip(), std::nullopt);
    EXPECT_TRUE(dock->strip()->isVisible());
}

// Under reduced motion, a cover hides the band and makes it transparent to the mouse in the same
// step, and uncovering reverses both. A new project from Project::create is covered by the
// composer from the start.
TEST_F(DockLayerTest, TheBandHidesUnderAnOpenCardAndStopsTakingThePointerAtOnce)
{
    auto dock = layer();
    EXPECT_TRUE(dock->isBandVisible());
    EXPECT_FALSE(dock->testAttribute(Qt::WA_TransparentForMouseEvents));
    session->overlays().openCard(idOf(1));
    EXPECT_FALSE(dock->isBandVisible());
    EXPECT_TRUE(dock->testAttribute(Qt::WA_TransparentForMouseEvents));
    session->overlays().closeCard();
    EXPECT_TRUE(dock->isBandVisible());
    SessionStage::panels(*session).setDeckOpen(true);
    EXPECT_FALSE(dock->isBandVisible());
    SessionStage::panels(*session).setDeckOpen(false);

    auto empty = std::make_unique<ProjectSession>(
        Project::create(QUuid::createUuid(), QStringLiteral("New project"), test::testTime()), host, clock,
        &host);
    DockLayer none(*empty, *prefs, DeckTheme::paperLight(), {});
    EXPECT_FALSE(none.isBandVisible());
    EXPECT_EQ(DockLayer::cover(DockLayer::factsOf(*empty)), DockLayer::Cover::Composer);
}

// The consent and path cards sit over the table: the band gives way to them while they
// ask about this deck, and takes no clicks meant for them.
TEST_F(DockLayerTest, TheBandGivesWayToTheBuildQuestionsOfItsDeck)
{
    auto dock = layer();
    BuildQuestions questions;
    // Changes to the questions object the layer is given move the band at once, with no event loop
    // turn in between.
    dock->setBuildQuestions(&questions);
    EXPECT_TRUE(dock->isBandVisible());

    BuildConsentRequest consent;
    consent.projectID = session->project().id;
    questions.setConsent(consent);
    EXPECT_FALSE(dock->isBandVisible());
    EXPECT_TRUE(dock->testAttribute(Qt::WA_TransparentForMouseEvents));
    // factsOf yields the same cover when it is given the questions.
    EXPECT_EQ(DockLayer::cover(DockLayer::factsOf(*session, &questions)), DockLayer::Cover::BuildConsent);
    questions.setConsent(std::nullopt);
    EXPECT_TRUE(dock->isBandVisible());

    BuildPathChoice path;
    path.projectID = session->project().id;
    questions.setPathChoice(path);
    EXPECT_FALSE(dock->isBandVisible());
    EXPECT_EQ(DockLayer::cover(DockLayer::factsOf(*session, &questions)), DockLayer::Cover::BuildPathChoice);
    // Another deck's question covers nothing here.
    path.projectID = QUuid::createUuid();
    questions.setPathChoice(path);
    EXPECT_TRUE(dock->isBandVisible());
}

// With motion on, the band leaves the pointer at once but fades over time. Opacity is still above
// half and the band rect is empty, and a ghost picture with the shadows stands in until the
// opacity reaches zero. Then the plate hides and the ghost and shadows go, and closing the card
// fades the band back to one.
TEST_F(DockLayerTest, TheBandFadesOverAQuarterSecondUnlessMotionIsReduced)
{
    host.reduceMotionOn = false;
    auto dock = layer();
    dock->show();
    session->overlays().openCard(idOf(1));
    EXPECT_TRUE(dock->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_GT(dock->bandOpacity(), 0.5) << "still fading";
    EXPECT_TRUE(dock->band().isEmpty()) << "the band has left the pointer";
    ASSERT_TRUE(dock->ghost()) << "its last picture fades in its place";
    EXPECT_FALSE(dock->ghost()->image.isNull());
    EXPECT_FALSE(dock->shadows().isEmpty()) << "and its shadows with it";
    EXPECT_TRUE(test::waitFor([&] { return dock->bandOpacity() == 0; }, 5000));
    EXPECT_FALSE(dock->dock()->isVisible());
    EXPECT_FALSE(dock->ghost());
    EXPECT_TRUE(dock->shadows().isEmpty());
    session->overlays().closeCard();
    EXPECT_TRUE(test::waitFor([&] { return dock->bandOpacity() == 1; }, 2000));
    EXPECT_TRUE(dock->dock()->isVisible());
}

// Tip and strip cross-fade in the one slot: the strip stays visible while the tip fades in and
// hides once the tip is full. Clearing the tip waits out the grace; then the strip fades in,
// starting stripDrop lower and rising to its resting top, while the tip fades out.
TEST_F(DockLayerTest, TheTipAndTheStripFadeAsTheyTakeTurnsInTheSlot)
{
    host.reduceMotionOn = false;
    prefs->setShowHints(true);
    auto dock = layer();
    dock->show();
    EXPECT_EQ(dock->stripPresence(), 1) << "the hints setting brings the strip at once";
    const int restingTop = dock->strip()->geometry().top();
    const DockTip::Binding binding = dock->tipBinding();

    binding.set(DockTip { "Zoom in", "Ctrl+=" });
    EXPECT_TRUE(dock->tipView()->isVisible());
    EXPECT_LT(dock->tipPresence(), 1) << "the tip fades in";
    EXPECT_TRUE(dock->strip()->isVisible()) << "the strip fades out under it";
    EXPECT_TRUE(test::waitFor([&] { return dock->tipPresence() == 1 && !dock->strip()->isVisible(); }, 5000));

    binding.set(std::nullopt);
    clock.advance(150ms);
    EXPECT_TRUE(dock->strip()->isVisible());
    EXPECT_LT(dock->stripPresence(), 1);
    EXPECT_EQ(dock->strip()->geometry().top(), restingTop + DockLayer::stripDrop) << "it rises from lower";
    EXPECT_TRUE(dock->tipView()->isVisible()) << "the tip fades out";
    EXPECT_TRUE(
        test::waitFor([&] { return dock->stripPresence() == 1 && !dock->tipView()->isVisible(); }, 5000));
    EXPECT_EQ(dock->strip()->geometry().top(), restingTop);
}

// With hints off, only a second selected card brings the strip, headed by its count. Repeating the
// second select call with the flag set takes that card back out, leaving one, and the strip goes.
TEST_F(DockLayerTest, WithHintsOffTheStripComesWithASecondSelectedCard)
{
    auto dock = layer();
    dock->show();
    EXPECT_FALSE(dock->strip()->isVisible());
    // The band looks at a selection change once the event loop comes round.
    session->navigator().select(idOf(1), false);
    QCoreApplication::processEvents();
    EXPECT_FALSE(dock->strip()->isVisible());
    session->navigator().select(idOf(2), true);
    QCoreApplication::processEvents();
    EXPECT_TRUE(dock->strip()->isVisible());
    EXPECT_EQ(dock->strip()->items().front().title, "2 selected");
    session->navigator().select(idOf(2), true);
    QCoreApplication::processEvents();
    EXPECT_FALSE(dock->strip()->isVisible());
}

// Selecting only card 3 makes it the trail's current card; once that card is deleted, the trail
// hides.
TEST_F(DockLayerTest, TheTrailFollowsTheFocusAndGoesWithADeletedCard)
{
    auto dock = layer();
    dock->show();
    EXPECT_FALSE(dock->trail()->isVisible());
    session->navigator().selectOnly(idOf(3));
    QCoreApplication::processEvents();
    ASSERT_TRUE(dock->trail()->isVisible());
    EXPECT_EQ(dock->trail()->current(), idOf(3));
    const QUuid third = idOf(3);
    session->edits().deleteCards({ third });
    QCoreApplication::processEvents();
    EXPECT_FALSE(dock->trail()->isVisible()) << "a focus naming no card shows no trail";
}

// The band's parts keep their pictures between frames: each must follow what it shows.
TEST_F(DockLayerTest, KeptPicturesFollowWhatThePartsShow)
{
    // Each pair of grabs checks that a part repaints when what it shows changes and paints the
    // same picture again when it changes back.
    prefs->setShowHints(true);
    auto dock = layer();
    dock->show();
    session->navigator().selectOnly(idOf(3));
    QCoreApplication::processEvents();
    CurrentPathTrail* trail = dock->trail();
    const QImage third = trail->grab().toImage();
    session->navigator().selectOnly(idOf(4));
    QCoreApplication::processEvents();
    EXPECT_NE(trail->grab().toImage(), third) << "the trail of another card";
    session->navigator().selectOnly(idOf(3));
    QCoreApplication::processEvents();
    EXPECT_EQ(trail->grab().toImage(), third);

    DockButton* button = dock->dock()->button("See everything");
    const QImage rest = button->grab().toImage();
    QEnterEvent enter({}, {}, {});
    QCoreApplication::sendEvent(button, &enter);
    EXPECT_NE(button->grab().toImage(), rest) << "a hovered button";
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(button, &leave);
    EXPECT_EQ(button->grab().toImage(), rest);
    clock.advance(200ms); // the tip goes and the strip comes back

    ContextStrip* strip = dock->strip();
    ASSERT_TRUE(strip->isVisible());
    const QImage stripLight = strip->grab().toImage();
    ASSERT_FALSE(stripLight.isNull());
    const QImage plateLight = dock->dock()->grab().toImage();
    // Switching to the dark theme must redraw the strip, the plate and the trail alike.
    dock->setTheme(DeckTheme::make(ThemeID::Paper, true));
    EXPECT_NE(strip->grab().toImage(), stripLight) << "the strip on a dark theme";
    EXPECT_NE(dock->dock()->grab().toImage(), plateLight) << "the plate on a dark theme";
    EXPECT_NE(trail->grab().toImage(), third) << "the trail on a dark theme";
}

// Zoom in from 2.0 lands on 2.5, and a second press leaves it there. The readout resets the scale
// to 1.0, and zoom out from 0.1 lands on 0.06. See everything never zooms past actual size here,
// and the write button opens a draft.
TEST_F(DockLayerTest, TheDockDrivesTheCameraAndReadsItBack)
{
    auto dock = layer();
    dock->show();
    ControlDock* bar = dock->dock();
    Camera camera = session->view().camera();
    camera.scale = 2.0;
    SessionStage::view(*session).setCamera(camera);
    EXPECT_EQ(bar->readout()->accessibleName(), "Zoom: 200 percent. Reset to actual size");
    QTest::mouseClick(bar->button("Zoom in"), Qt::LeftButton);
    EXPECT_DOUBLE_EQ(session->view().camera().scale, 2.5);
    QTest::mouseClick(bar->button("Zoom in"), Qt::LeftButton);
    EXPECT_DOUBLE_EQ(session->view().camera().scale, 2.5);
    QTest::mouseClick(bar->readout(), Qt::LeftButton);
    EXPECT_DOUBLE_EQ(session->view().camera().scale, 1.0);
    camera = session->view().camera();
    camera.scale = 0.1;
    SessionStage::view(*session).setCamera(camera);
    QTest::mouseClick(bar->button("Zoom out"), Qt::LeftButton);
    EXPECT_DOUBLE_EQ(session->view().camera().scale, 0.06);
    QTest::mouseClick(bar->button("See everything"), Qt::LeftButton);
    EXPECT_LE(session->view().camera().scale, 1.0);
    QTest::mouseClick(bar->button("Write your own card"), Qt::LeftButton);
    EXPECT_TRUE(session->panels().draft().has_value());
}

// The button follows three sources. Three kept cards enable it and put the kept count in its
// detail, two selected cards take over the detail, and a synthesis in progress disables it
// whatever is chosen.
TEST_F(DockLayerTest, MakeSenseFollowsTheSelectionAndTheKeptCards)
{
    auto dock = layer();
    DockButton* sense = dock->dock()->button("Make sense");
    ASSERT_TRUE(sense);
    EXPECT_FALSE(sense->isEnabled());
    session->edits().toggleKeep({ idOf(1) });
    session->edits().toggleKeep({ idOf(2) });
    session->edits().toggleKeep({ idOf(3) });
    EXPECT_TRUE(sense->isEnabled());
    EXPECT_EQ(sense->tip()->detail, "Ctrl+Shift+M  ·  your 3 kept cards");
    session->navigator().select(idOf(1), false);
    session->navigator().select(idOf(4), true);
    QCoreApplication::processEvents();
    EXPECT_EQ(sense->tip()->detail, "Ctrl+Shift+M  ·  the 2 selected cards");
    SessionStage::dealing(*session).setSynthesizing(true);
    EXPECT_FALSE(sense->isEnabled());
}

TEST_F(DockLayerTest, TheThinkingToolsMenuFollowsThePreferences)
{
    auto dock = layer();
    ControlDock* bar = dock->dock();
    // fillToolsMenu rebuilds the menu, so it is called again before each read to see the current
    // preferences.
    bar->fillToolsMenu();
    QStringList titles;
    QAction* hints = nullptr;
    QAction* web = nullptr;
    QAction* build = nullptr;
    QAction* land = nullptr;
    QAction* review = nullptr;
    for (QAction* action : bar->toolsMenu()->actions()) {
        titles << action->text();
        if (action->text() == "Show action hints")
            hints = action;
        if (action->text().startsWith("Web search: "))
            web = action;
        if (action->text() == "Build…")
            build = action;
        if (action->text() == "Land this as a document…")
            land = action;
        if (action->text() == "Review affected answers…")
            review = action;
    }
    // Each entry is found by its exact text, so a renamed title fails here rather than passing
    // silently.
    ASSERT_TRUE(hints && web && build && land && review);
    EXPECT_EQ(web->text(), "Web search: " + webSearchModeName(prefs->webSearch()));
    EXPECT_FALSE(build->isEnabled()) << "no build panel yet";
    EXPECT_FALSE(land->isEnabled()) << "nothing kept or selected";
    EXPECT_FALSE(review->isEnabled());
    EXPECT_FALSE(hints->isChecked());
    hints->trigger();
    EXPECT_TRUE(prefs->showHints());
    EXPECT_TRUE(dock->strip()->isVisibleTo(dock.get())) << "the strip follows the switch";

    QMenu* modes = web->menu();
    ASSERT_TRUE(modes);
    // The third mode of the web search submenu is Always, whose title reads Every card once the
    // menu is rebuilt.
    modes->actions().at(2)->trigger();
    EXPECT_EQ(prefs->webSearch(), WebSearchMode::Always);

    // "Paths and memory" opens the thinking panel on each row's page.
    const struct {
        const char* title;
        HarnessPanel page;
    } pages[] = { { "Context used…", HarnessPanel::Context },
        { "Save or revisit a waypoint…", HarnessPanel::Waypoints },
        { "Compare paths…", HarnessPanel::Compare }, { "Work toward a goal…", HarnessPanel::Goal },
        { "Thinking from other decks…", HarnessPanel::Memory } };
    for (const auto& row : pages) {
        SCOPED_TRACE(row.title);
        // Clearing the harness before each trigger means the page seen afterwards was set by that
        // row alone.
        session->thinking().showHarness(std::nullopt);
        bar->fillToolsMenu();
        for (QAction* action : bar->toolsMenu()->actions()) {
            if (action->text() == QString::fromUtf8(row.title))
                action->trigger();
        }
        EXPECT_EQ(session->panels().showHarness(), row.page);
    }
    bar->fillToolsMenu();
    for (QAction* action : bar->toolsMenu()->actions()) {
        if (action->text().startsWith("Web search: ")) {
            EXPECT_EQ(action->text(), "Web search: Every card");
        }
    }
}

// Two actions and the four gesture tips make six rows. Row 1 has no run and row 4 is a tip, so
// clicks there call nothing. Clicking the runnable row runs its action first and then calls
// dismiss.
TEST_F(DockLayerTest, MoreRowsRunTheirActionThenCloseAndTipsDoNothing)
{
    QStringList calls;
    const QList<ContextStrip::CardAction> actions {
        { "Open", QStringLiteral("Return"), false, true, true, [&calls] { calls << "run"; } },
        { "Take a door", QStringLiteral("1–2"), false, true, false, {} },
    };
    MoreActions more(
        actions, DeckTheme::paperLight(), MoreActionsStyle::standard(), [&calls] { calls << "dismiss"; });
    // Sized to its hint so every row rect lies inside the widget.
    more.resize(more.sizeHint());
    more.show();
    QTest::mouseClick(&more, Qt::LeftButton, {}, more.rowRect(1).center().toPoint());
    QTest::mouseClick(&more, Qt::LeftButton, {}, more.rowRect(4).center().toPoint());
    EXPECT_TRUE(calls.isEmpty());
    QTest::mouseClick(&more, Qt::LeftButton, {}, more.rowRect(0).center().toPoint());
    EXPECT_EQ(calls, (QStringList { "run", "dismiss" }));
    EXPECT_EQ(more.rows().size(), 6);
}

// The draft is written before Clear is pressed. Clear, the last selection item, first commits the
// draft as a card and then empties the selection and the focus.
TEST_F(DockLayerTest, ClearEndsTheSelectionAfterKeepingTheDraft)
{
    session->navigator().select(idOf(1), false);
    session->navigator().select(idOf(2), true);
    session->beginDraft({ 3000, 3000 });
    session->overlays().updateDraft(QStringLiteral("A thought of mine"), QString());
    const qsizetype before = session->project().cards.size();
    // Passing the session gives the items live actions, where other tests pass none and only read
    // the items.
    const auto items = ContextStrip::selectionItems(
        session->landings().landingCandidates(), false, ContextStrip::Density::Full, session.get());
    items.last().run();
    EXPECT_EQ(session->project().cards.size(), before + 1) << "the draft became a card";
    EXPECT_TRUE(session->view().selection().isEmpty());
    EXPECT_EQ(session->view().focusID(), std::nullopt);
}

// The density follows the width the layer gives the strip. Wide gives full; the essential strip's
// natural width plus both side paddings and two pixels of slack gives essential; and 260 gives
// minimal. The minimal strip keeps its natural width even past the room and still carries More.
TEST_F(DockLayerTest, TheStripGoesMinimalWhenTheWindowNarrowsAndMoreListsEverything)
{
    prefs->setShowHints(true);
    auto dock = layer();
    dock->show();
    session->navigator().selectOnly(idOf(1));
    ContextStrip* strip = dock->strip();
    dock->resize(2600, 820);
    EXPECT_EQ(strip->density(), ContextStrip::Density::Full);
    const Card& first = *session->project().cards.find(idOf(1));
    const auto actions = strip->cardActions(first, {}, session.get(), {});
    const qreal essential
        = ContextStrip::naturalSize(ContextStrip::cardItems(first, actions, ContextStrip::Density::Essential))
              .width();
    dock->resize(int(essential) + 2 * int(ContextStrip::sidePadding) + 2, 820);
    EXPECT_EQ(strip->density(), ContextStrip::Density::Essential);
    dock->resize(260, 820);
    EXPECT_EQ(strip->density(), ContextStrip::Density::Minimal);
    EXPECT_GT(strip->width(), 260 - 32) << "shown at its natural width";
    const auto& items = strip->items();
    const auto more = std::find_if(items.begin(), items.end(),
        [](const ContextStrip::Item& item) { return item.kind == ContextStrip::Item::Kind::More; });
    ASSERT_NE(more, items.end());
}

// Third's path holds four cards, so the full trail shows three crumbs, root, Second and Third,
// with First in the menu. Clicking the root crumb focuses it, and with no door anywhere the fork
// also goes back to the root. At 120 wide the trail turns compact with only the current crumb.
TEST_F(DockLayerTest, CrumbsRevealCentredAndBackToForkDoesNot)
{
    session->navigator().selectOnly(idOf(3));
    CurrentPathTrail trail(*session, idOf(3), DeckTheme::paperLight(), PathTrailStyle());
    trail.show();
    ASSERT_FALSE(trail.compact());
    QList<QRectF> crumbs;
    QRectF fork;
    for (const auto& piece : trail.pieces()) {
        if (piece.kind == CurrentPathTrail::Piece::Kind::Crumb)
            crumbs << piece.rect;
        if (piece.kind == CurrentPathTrail::Piece::Kind::Fork)
            fork = piece.rect;
    }
    ASSERT_EQ(crumbs.size(), 3) << "root, menu, parent, current";
    QTest::mouseClick(&trail, Qt::LeftButton, {}, crumbs[0].center().toPoint());
    EXPECT_EQ(session->view().focusID(), idOf(0));
    // setCurrent puts the trail back on Third after the crumb click moved the focus.
    trail.setCurrent(idOf(3));
    QTest::mouseClick(&trail, Qt::LeftButton, {}, fork.center().toPoint());
    EXPECT_EQ(session->view().focusID(), idOf(0)) << "no door anywhere: back to the root";

    trail.setAvailableWidth(120);
    EXPECT_TRUE(trail.compact());
    int crumbCount = 0;
    for (const auto& piece : trail.pieces())
        crumbCount += piece.kind == CurrentPathTrail::Piece::Kind::Crumb;
    EXPECT_EQ(crumbCount, 1);
}

// The buttons come in trail order: root crumb, menu, parent, current, then fork. Clicking one
// through QAbstractButton moves the focus as a pointer click does.
TEST_F(DockLayerTest, CrumbsAndTheForkNameThemselvesForAssistiveTechnologies)
{
    CurrentPathTrail trail(*session, idOf(3), DeckTheme::paperLight(), PathTrailStyle());
    QStringList names;
    for (const QAbstractButton* target : trail.findChildren<QAbstractButton*>())
        names << target->accessibleName();
    EXPECT_EQ(names,
        (QStringList { "Return to Root thought", "Earlier cards on this path", "Return to Second",
            "Current card: Third", "Back to fork" }));
    // Pressed by an assistive technology, a crumb does what a click does.
    for (QAbstractButton* target : trail.findChildren<QAbstractButton*>()) {
        if (target->accessibleName() == "Return to Second")
            target->click();
    }
    EXPECT_EQ(session->view().focusID(), idOf(2));
}

TEST_F(DockLayerTest, DragsOverTheBandReachTheTableBelow)
{
    // Records each drag event it gets and accepts them all, so any refusal comes from the
    // forwarder.
    struct Table final : QWidget {
        QStringList seen;
        Table() { setAcceptDrops(true); }
        void dragEnterEvent(QDragEnterEvent* event) override
        {
            seen << "enter";
            event->acceptProposedAction();
        }
        void dragMoveEvent(QDragMoveEvent* event) override
        {
            seen << "move";
            event->acceptProposedAction();
        }
        void dragLeaveEvent(QDragLeaveEvent*) override { seen << "leave"; }
        void dropEvent(QDropEvent* event) override
        {
            seen << "drop@" + QString::number(event->position().x());
            event->acceptProposedAction();
        }
    } table;
    QWidget window;
    window.resize(400, 300);
    // The table sits at the window's origin, so a band point maps to the same table point plus the
    // band's offset: 10 in the band is 110 here.
    table.resize(400, 300); // lying where the window lies, as the table under the band
    QWidget band(&window);
    band.setGeometry(100, 200, 200, 50);
    // The forwarder watches the band and hands its drags to the table.
    DropForwarder forwarder(&table);
    forwarder.watch(&band);
    QMimeData data;
    data.setUrls({ QUrl("https://example.com/paper.pdf") });
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(&band, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(&band, &drop);
    EXPECT_EQ(table.seen, (QStringList { "enter", "drop@110" })) << "mapped into the table";

    // A drag carrying only an unknown type stays refused at the band, even though the table would
    // accept anything.
    QMimeData nothing;
    nothing.setData("application/x-other", "x");
    QDragEnterEvent refused(QPoint(10, 10), Qt::CopyAction, &nothing, Qt::LeftButton, {});
    QCoreApplication::sendEvent(&band, &refused);
    EXPECT_FALSE(refused.isAccepted());
}

// ---- Pictures

TEST_F(DockLayerTest, PicturesOfTheBandInLightAndDark)
{
    // Runs once per theme on the same session, which is why the selection is cleared at the end of
    // each pass. Each pass hovers See everything for a tip and checks that the plate is nearly
    // opaque and the tip's capsule is dark and inside the mask. It then saves, through keep, the
    // strip at three widths, the trail full and compact, and a standalone tip.
    for (const bool dark : { false, true }) {
        SCOPED_TRACE(dark);
        const DeckTheme theme = DeckTheme::make(ThemeID::Paper, dark);
        prefs->setShowHints(true);
        auto dock = layer(theme);
        dock->show();
        session->navigator().selectOnly(idOf(3));
        QCoreApplication::processEvents();
        DockButton* another = dock->dock()->button("Deal another direction");
        QEnterEvent enter({}, {}, {});
        QCoreApplication::sendEvent(dock->dock()->button("See everything"), &enter);
        const QImage withTip = dock->grab().toImage();
        keep(withTip, dark ? "dock-tip-dark" : "dock-tip-light");
        // The dock's plate is drawn in the middle of the bottom edge.
        const QRect plate = dock->dock()->geometry();
        // Three pixels in from the plate's left edge, on its middle row, the plate's fill must be
        // close to opaque.
        const QColor plateColor = withTip.pixelColor(plate.left() + 3, plate.center().y());
        EXPECT_GT(plateColor.alpha(), 200);
        EXPECT_TRUE(dock->tipView()->isVisible());
        // The layer draws only inside its mask: the tip's dark capsule is part of it.
        const QRectF capsule = dock->tipView()->capsuleRect();
        const QPoint tipTop
            = dock->tipView()->mapTo(dock.get(), QPoint(int(capsule.center().x()), int(capsule.top()) + 3));
        EXPECT_TRUE(dock->mask().contains(tipTop));
        EXPECT_LT(withTip.pixelColor(tipTop).lightness(), 80) << "the tip is drawn";
        const QImage dockPicture = dock->dock()->grab().toImage();
        keep(dockPicture, dark ? "dock-dark" : "dock-light");
        // A deck without a root shows the composer over the band, so the button is
        // only ever seen enabled.
        EXPECT_TRUE(another->isEnabled());

        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(dock->dock()->button("See everything"), &leave);
        // Leaving and waiting past the grace lets the strip return before it is pictured.
        clock.advance(200ms);
        for (const int width : { 1280, 700, 300 }) {
            dock->resize(width, 820);
            keep(dock->strip()->grab().toImage(),
                QStringLiteral("strip-%1-%2").arg(width).arg(dark ? "dark" : "light"));
        }
        CurrentPathTrail trail(*session, idOf(3), theme, PathTrailStyle());
        keep(trail.grab().toImage(), dark ? "trail-full-dark" : "trail-full-light");
        trail.setAvailableWidth(100);
        keep(trail.grab().toImage(), dark ? "trail-compact-dark" : "trail-compact-light");
        DockTipView tip({ "Make sense", "Ctrl+Shift+M  ·  your 3 kept cards" }, theme, DockTipStyle());
        const QImage tipPicture = tip.grab().toImage();
        keep(tipPicture, dark ? "tip-dark" : "tip-light");
        // Three pixels below the capsule's top, the capsule must be dark in both themes.
        const QPoint middle = tip.capsuleRect().center().toPoint();
        EXPECT_LT(tipPicture.pixelColor(middle.x(), tip.capsuleRect().top() + 3).lightness(), 80)
            << "the same dark capsule on every theme";
        session->navigator().deselectAll();
    }
}

} // namespace
