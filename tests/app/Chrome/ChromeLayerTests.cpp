/*
 * Tests ChromeLayer, the widget over the table that holds the project, deck, search, look and
 * dealer controls, the canvas legend, notices and the save-problem bar. It is tested together with
 * ChromeShade, the gradients painted under it. The fixture seeds two settled decks, records Trip
 * as the last project so start opens it, and turns Reduce Motion on so parts land at once. show
 * builds a host window filled with the theme's canvas colour, places the shade and then the chrome
 * over its whole area, and waits until the host is exposed. The tests drive the session, the app
 * and the prefs, then check what the chrome shows, which areas its mask keeps for clicks, and the
 * specimen images they save.
 */
#include "app/App/AppTestSupport.h"
#include "app/Design/PixelProbe.h"
#include "app/Design/WidgetShot.h"

#include "App/DealerStore.h"
#include "App/Preferences.h"
#include "Chrome/CanvasLegend.h"
#include "Chrome/ChromeButton.h"
#include "Chrome/ChromeLayer.h"
#include "Chrome/ChromeShade.h"
#include "Chrome/DealerChip.h"
#include "Chrome/DealerPicker.h"
#include "Chrome/LookPopover.h"
#include "Chrome/NoticeActionButton.h"
#include "Chrome/NoticeView.h"
#include "Chrome/ProjectRow.h"
#include "Chrome/ProjectsPopover.h"
#include "Chrome/SaveProblemBar.h"
#include "Controls/PaperPopover.h"
#include "Controls/ThemeSwatch.h"
#include "Design/Brand/Brand.h"
#include "Session/ProjectSession.h"
#include "Session/SessionEdits.h"
#include "Session/SessionOverlays.h"
#include "app/Session/SessionStage.h"

#include <QAccessible>
#include <QLabel>
#include <QTest>

#include <algorithm>

namespace qh::apptest {
namespace {

using sessiontest::settledDeck;

class ChromeLayerTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        trip = settledDeck("Trip");
        other = settledDeck("Other");
        // Other is 60 seconds older than Trip. The projects popover test expects Trip in the first
        // row.
        other.updatedAt = trip.updatedAt.addSecs(-60);
        seed({ trip, other });
        // The last project is written before start, so the app opens Trip; the assert below checks
        // this.
        SettingsStore(folder.filePath("Settings.json"), {}).setLastProject(trip.id);
        start();
        ASSERT_EQ(app->session()->project().id, trip.id);
        // Parts land in place at once; the motion has a test of its own.
        app->setReduceMotion(true);
    }

    // The chrome over a table-coloured window of the given theme.
    struct Shown {
        QWidget host;
        ChromeShade* shade = nullptr;
        ChromeLayer* chrome = nullptr;
    };
    std::unique_ptr<Shown> show(const DeckTheme& theme)
    {
        auto shown = std::make_unique<Shown>();
        QPalette palette = shown->host.palette();
        palette.setColor(QPalette::Window, theme.canvas);
        shown->host.setPalette(palette);
        shown->host.setAutoFillBackground(true);
        shown->host.resize(900, 320);
        shown->chrome = new ChromeLayer(*app, *app->session(), theme);
        // The shade is created as the host's child before the chrome is reparented. Qt stacks
        // later children on top, so the chrome lies over the shade.
        shown->shade = new ChromeShade(*app->session(), *shown->chrome, theme, &shown->host);
        shown->chrome->setParent(&shown->host);
        shown->shade->setGeometry(shown->host.rect());
        shown->chrome->setGeometry(shown->host.rect());
        shown->host.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&shown->host));
        return shown;
    }

    Project trip;
    Project other;
};

TEST_F(ChromeLayerTest, TheBarNamesTheDeckAndCountsItsKeptCards)
{
    auto shown = show(DeckTheme::paperLight());
    ChromeLayer& chrome = *shown->chrome;
    EXPECT_EQ(chrome.projectButton()->label(), QStringLiteral("Trip"));
    // With no kept cards the count is absent rather than zero.
    EXPECT_EQ(chrome.deckButton()->count(), std::nullopt);
    const QList<Card> cards = app->session()->project().sortedCards();
    // Keeping the second and third sorted cards makes the count 2.
    app->session()->edits().toggleKeep({ cards.at(1).id, cards.at(2).id });
    EXPECT_EQ(chrome.deckButton()->count(), 2);

    // Opening the deck takes both gradients to 0 and closing it brings the top one back to 1.
    // Under Reduce Motion the painted value equals the target at once.
    chrome.deckButton()->click();
    EXPECT_TRUE(app->session()->panels().deckOpen());
    EXPECT_TRUE(chrome.deckButton()->isActive());
    EXPECT_EQ(shown->shade->topOpacity(), 0);
    EXPECT_EQ(shown->shade->bottomOpacity(), 0);
    chrome.deckButton()->click();
    EXPECT_EQ(shown->shade->topOpacity(), 1);
    EXPECT_EQ(shown->shade->paintedTopOpacity(), 1) << "no fade under Reduce Motion";

    // With motion, the gradients ease out over the toggle's time.
    app->setReduceMotion(false);
    // With motion the target drops to 0 at once while the painted value is still above 0, then
    // eases down to it.
    chrome.deckButton()->click();
    EXPECT_EQ(shown->shade->topOpacity(), 0);
    EXPECT_GT(shown->shade->paintedTopOpacity(), 0);
    ASSERT_TRUE(test::waitFor(
        [&] { return shown->shade->paintedTopOpacity() == 0 && shown->shade->paintedBottomOpacity() == 0; },
        20000));
    chrome.deckButton()->click();
    ASSERT_TRUE(test::waitFor([&] { return shown->shade->paintedTopOpacity() == 1; }, 20000));
    app->setReduceMotion(true);

    chrome.searchButton()->click();
    EXPECT_TRUE(app->session()->search().isOpen());
    EXPECT_TRUE(chrome.searchButton()->isActive());
    chrome.searchButton()->click();
    EXPECT_FALSE(app->session()->search().isOpen());

    chrome.lookButton()->click();
    EXPECT_TRUE(app->session()->panels().showLook());
    PaperPopover* look = chrome.lookPopover();
    ASSERT_NE(look, nullptr);
    auto* content = qobject_cast<LookPopover*>(look->content());
    ASSERT_NE(content, nullptr);
    // Five swatches. Clicking the second sets the theme to midnight and moves the selection from
    // the first swatch to it.
    ASSERT_EQ(content->swatches().size(), 5);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(look));
    content->swatches().at(1)->click();
    EXPECT_EQ(app->prefs().theme(), QStringLiteral("midnight"));
    EXPECT_TRUE(content->swatches().at(1)->isSelected());
    EXPECT_FALSE(content->swatches().at(0)->isSelected());
    // After the appearance switches to dark, the first swatch shows a dark theme, so the swatches
    // follow the appearance.
    app->prefs().setAppearance(QStringLiteral("dark"));
    EXPECT_TRUE(content->swatches().at(0)->theme().isDark);
    look->repaint();
    test::saveSpecimen(look->grab().toImage(), QStringLiteral("chrome-look-light"));
    // Any closing writes the flag back.
    look->close();
    EXPECT_FALSE(app->session()->panels().showLook());
    EXPECT_EQ(chrome.lookPopover(), nullptr);
}

TEST_F(ChromeLayerTest, ANewEmptyDeckIsCalledNewProjectUntilItHasCards)
{
    app->newProject();
    ASSERT_TRUE(test::waitFor([&] { return app->session()->project().id != trip.id; }, 30000));
    ProjectSession& session = *app->session();
    ASSERT_TRUE(session.project().isEmpty());
    // The title of an empty deck stays "New project" even after a rename, so it depends on having
    // cards, not on the name.
    EXPECT_EQ(ChromeLayer::projectTitle(session), QStringLiteral("New project"));
    SessionStage::change(session, "Edit", [](Project& deck) { deck.name = QStringLiteral("Named"); });
    EXPECT_EQ(ChromeLayer::projectTitle(session), QStringLiteral("New project"));
}

TEST_F(ChromeLayerTest, TheOfflineLineShowsOnlyOfflineWithTheHostedService)
{
    auto shown = show(DeckTheme::paperLight());
    QLabel* line = shown->chrome->offlineLine();
    EXPECT_FALSE(line->isVisible());
    app->setOnline(false);
    // The line shows only while the app is offline and the provider kind is the hosted one. The
    // first check allows either kind, whatever the prefs start with.
    EXPECT_EQ(line->isVisible(), app->prefs().providerKind() == ProviderConfig::Kind::OpenRouter);
    app->prefs().setProviderKind(ProviderConfig::Kind::Custom);
    EXPECT_FALSE(line->isVisible());
    app->prefs().setProviderKind(ProviderConfig::Kind::OpenRouter);
    EXPECT_TRUE(line->isVisible());
    app->setOnline(true);
    EXPECT_FALSE(line->isVisible());
}

TEST_F(ChromeLayerTest, ClicksBetweenTheControlsReachTheTable)
{
    auto shown = show(DeckTheme::paperLight());
    ChromeLayer& chrome = *shown->chrome;
    // The mask holds the controls but not the gap in the middle of the bar at y 20 or the open
    // table at y 200, so clicks there fall through. The shade never takes mouse events.
    const QRegion mask = chrome.mask();
    EXPECT_TRUE(mask.contains(chrome.projectButton()->geometry().center()));
    EXPECT_TRUE(mask.contains(chrome.lookButton()->mapTo(&chrome, chrome.lookButton()->rect().center())));
    EXPECT_FALSE(mask.contains(QPoint(chrome.width() / 2, 20))); // the bar between its two groups
    EXPECT_FALSE(mask.contains(QPoint(chrome.width() / 2, 200)));
    EXPECT_TRUE(shown->shade->testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST_F(ChromeLayerTest, ANoticeSitsUnderTheBarAndItsActionRunsAfterItIsCleared)
{
    auto shown = show(DeckTheme::paperLight());
    ChromeLayer& chrome = *shown->chrome;
    ProjectSession& session = *app->session();
    int ran = 0;
    bool clearedFirst = false;
    // The action's callback records whether the notice was already cleared when it ran, and then
    // posts a follow-up notice.
    session.notify(QStringLiteral("Removed 2 cards"), QStringLiteral("Undo"), 5, [&] {
        ++ran;
        clearedFirst = !session.notice();
        session.notify(QStringLiteral("Follow-up"));
    });
    NoticeView* notice = chrome.noticeView();
    ASSERT_NE(notice, nullptr);
    // The notice's top is at columnTop, it is centred within a pixel, and it lies inside the mask.
    EXPECT_EQ(notice->geometry().top(), ChromeLayer::columnTop);
    EXPECT_NEAR(notice->geometry().center().x(), chrome.width() / 2, 1);
    EXPECT_TRUE(chrome.mask().contains(notice->geometry().center()));
    shown->host.repaint();
    test::saveSpecimen(shown->host.grab().toImage(), QStringLiteral("chrome-bar-notice-light"));

    ASSERT_NE(notice->actionButton(), nullptr);
    // childAt confirms that the area drawn as the action is covered by the button, so a click
    // there reaches the button.
    EXPECT_EQ(notice->childAt(notice->actionRect().center().toPoint()), notice->actionButton());
    QTest::mouseClick(notice->actionButton(), Qt::LeftButton);
    EXPECT_EQ(ran, 1);
    EXPECT_TRUE(clearedFirst);
    ASSERT_TRUE(session.notice());
    EXPECT_EQ(session.notice()->text, QStringLiteral("Follow-up"));

    // A click on the text only dismisses.
    NoticeView* follow = chrome.noticeView();
    ASSERT_NE(follow, nullptr);
    // A click 16 px in from the left, on the text, dismisses the notice without running the
    // action, so ran stays 1.
    QTest::mouseClick(follow, Qt::LeftButton, {}, QPoint(16, follow->height() / 2));
    EXPECT_FALSE(session.notice());
    EXPECT_EQ(chrome.noticeView(), nullptr);
    EXPECT_EQ(ran, 1);
}

// The action is a button the keyboard reaches and assistive tools name; the bar's own
// text stays out of the tab order.
TEST_F(ChromeLayerTest, ANoticesActionIsAButtonTheKeyboardPresses)
{
    auto shown = show(DeckTheme::paperLight());
    ChromeLayer& chrome = *shown->chrome;
    ProjectSession& session = *app->session();
    int ran = 0;
    bool clearedFirst = false;
    session.notify(QStringLiteral("Removed 2 cards"), QStringLiteral("Undo"), 5, [&] {
        ++ran;
        clearedFirst = !session.notice();
    });
    NoticeView* notice = chrome.noticeView();
    ASSERT_NE(notice, nullptr);
    NoticeActionButton* action = notice->actionButton();
    ASSERT_NE(action, nullptr);
    // The button takes Tab focus while the notice itself takes none.
    EXPECT_TRUE(action->focusPolicy() & Qt::TabFocus);
    EXPECT_EQ(notice->focusPolicy(), Qt::NoFocus);
    EXPECT_TRUE(QRectF(action->geometry()).contains(notice->actionRect()));
    QAccessibleInterface* named = QAccessible::queryAccessibleInterface(action);
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(named->role(), QAccessible::Button);
    EXPECT_EQ(named->text(QAccessible::Name), "Undo");

    // The word is drawn by the button, in ink, underlined, and ringed while focused.
    const DeckTheme& theme = DeckTheme::paperLight();
    const QImage rest = action->grab().toImage();
    // Counts the pixels along the middle row that lie within distance 60 of the ink colour.
    int inked = 0;
    for (int x = 0; x < rest.width(); ++x)
        inked += test::distance(rest.pixel(x, rest.height() / 2), theme.ink.rgb()) < 60;
    EXPECT_GT(inked, 0) << "the word shows";
    action->setFocus(Qt::TabFocusReason);
    // The window must be active before focus can land, so the test waits for it.
    shown->host.activateWindow();
    ASSERT_TRUE(test::waitFor([&] { return action->hasFocus(); }, 2000));
    const QImage focused = action->grab().toImage();
    // A pixel one column in from the edge changes when the button is focused, which is where the
    // ring is drawn.
    EXPECT_NE(focused.pixel(1, focused.height() / 2), rest.pixel(1, rest.height() / 2))
        << "a ring shows focus";

    // A QPointer is used because the button may already be deleted once the notice clears. The
    // second press is tried only if the button still exists.
    QPointer<NoticeActionButton> pressed = action;
    QTest::keyClick(action, Qt::Key_Space);
    EXPECT_EQ(ran, 1);
    EXPECT_TRUE(clearedFirst);
    EXPECT_FALSE(session.notice());
    // The leaving bar's button takes no second press, nor does a replaced notice's.
    if (pressed) {
        EXPECT_FALSE(pressed->isEnabled());
        QTest::keyClick(pressed, Qt::Key_Space);
    }
    EXPECT_EQ(ran, 1);
    // A notice with an action, replaced by a plain one, leaves the old button deleted or disabled.
    session.notify(QStringLiteral("Removed a card"), QStringLiteral("Undo"), 5, [&] { ++ran; });
    ASSERT_NE(chrome.noticeView(), nullptr);
    QPointer<NoticeActionButton> replaced = chrome.noticeView()->actionButton();
    session.notify(QStringLiteral("New card ready"));
    EXPECT_TRUE(!replaced || !replaced->isEnabled());
}

TEST_F(ChromeLayerTest, ANoticeWithATitleButNoActionShowsTheMessageAlone)
{
    Notice notice;
    notice.text = QStringLiteral("Saved");
    notice.actionTitle = QStringLiteral("Show");
    // An action title with an empty callback gives no button and an empty action rect.
    NoticeView view(notice, DeckTheme::paperLight(), {});
    EXPECT_FALSE(view.hasAction());
    EXPECT_TRUE(view.actionRect().isEmpty());
    EXPECT_EQ(view.actionButton(), nullptr);
}

TEST_F(ChromeLayerTest, TheProjectsPopoverListsDecksAndStartsANewOne)
{
    auto shown = show(DeckTheme::paperDark());
    ChromeLayer& chrome = *shown->chrome;
    QTest::mouseClick(chrome.projectButton(), Qt::LeftButton);
    ProjectsPopover* popover = chrome.projectsPopover();
    ASSERT_NE(popover, nullptr);
    EXPECT_EQ(popover->filterField(), nullptr); // two decks: no filter
    const QList<ProjectRow*> rows = popover->rows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_TRUE(rows.at(0)->isCurrent());
    EXPECT_FALSE(rows.at(1)->isCurrent());
    // The current deck's summary starts with its card count.
    EXPECT_TRUE(rows.at(0)->summary().startsWith(QStringLiteral("3 cards \u00B7 ")));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popover->window()));
    test::saveSpecimen(popover->window()->grab().toImage(), QStringLiteral("chrome-projects-dark"));

    // Rename and delete states are opened in turn. Cancelling the deletion removes the question.
    popover->startRename(trip.id);
    ASSERT_TRUE(popover->rows().at(0)->isRenaming());
    popover->askDelete(other.id);
    ASSERT_NE(popover->deleteQuestion(), nullptr);
    popover->cancelDeletion();
    EXPECT_EQ(popover->deleteQuestion(), nullptr);

    // The new project row closes the popover at once. The session switches to the new deck on a
    // later turn, and settle lets it finish.
    QTest::mouseClick(popover->newProjectRow(), Qt::LeftButton);
    EXPECT_FALSE(chrome.showProjects());
    ASSERT_TRUE(test::waitFor([&] { return app->session()->project().id != trip.id; }));
    settle();
    EXPECT_TRUE(app->session()->project().isEmpty());
}

TEST_F(ChromeLayerTest, TheOpenProjectsListShowsEveryRowAfterTheLibraryChanges)
{
    auto shown = show(DeckTheme::paperLight());
    ChromeLayer& chrome = *shown->chrome;
    chrome.setShowProjects(true);
    ProjectsPopover* popover = chrome.projectsPopover();
    ASSERT_NE(popover, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popover->window()));
    // The rows count as whole when there are exactly two and each is visible with its full height
    // unclipped.
    const auto wholeRows = [&] {
        const QList<ProjectRow*> rows = popover->rows();
        return rows.size() == 2 && std::all_of(rows.begin(), rows.end(), [](ProjectRow* row) {
            return row->isVisible() && row->visibleRegion().boundingRect().height() == row->height();
        });
    };
    ASSERT_TRUE(test::waitFor(wholeRows, 20000));
    // The list is made again while the popover shows.
    app->rename(other.id, QStringLiteral("Other things"));
    ASSERT_TRUE(test::waitFor(
        [&] {
            const QList<ProjectSummary> all = app->summaries();
            return std::any_of(all.begin(), all.end(),
                [](const ProjectSummary& s) { return s.name == QStringLiteral("Other things"); });
        },
        20000));
    // Laid out on a later turn; a list cut short stays cut short.
    EXPECT_TRUE(test::waitFor(wholeRows, 20000));
}

} // namespace
} // namespace qh::apptest

namespace qh::apptest {
namespace {

// An opened card covers the table the key tells of: the key stands aside, so it never lies
// over the card's first lines, and comes back when the card goes.
TEST_F(ChromeLayerTest, TheLegendStandsAsideWhileACardIsOpen)
{
    const DeckTheme theme = DeckTheme::paperLight();
    // The legend is set to expanded before the chrome is built.
    app->prefs().setCanvasKeyMinimized(false);
    auto shown = show(theme);
    CanvasLegend* legend = shown->chrome->legend();
    const QPoint middle = legend->geometry().center();
    // The host is repainted and only the legend's area is grabbed, so the pixels can be compared
    // before and after.
    const auto keyArea = [&] {
        shown->host.repaint();
        return shown->host.grab(legend->geometry()).toImage();
    };
    const QImage withKey = keyArea();
    ProjectSession& session = *app->session();
    // Opening the second card hides the legend, changes those pixels and drops the area from the
    // mask. Finishing the close brings back the same picture.
    session.overlays().openCard(session.project().sortedCards().at(1).id);
    EXPECT_TRUE(legend->isHidden());
    EXPECT_NE(keyArea(), withKey) << "the key is no longer painted";
    EXPECT_FALSE(shown->chrome->mask().contains(middle)) << "clicks there reach the card";
    session.overlays().finishClosingCard(*session.panels().openCardID());
    EXPECT_FALSE(legend->isHidden());
    EXPECT_EQ(keyArea(), withKey);
}

TEST_F(ChromeLayerTest, TheLegendFoldsThroughTheSettingAndTakesClicksOnlyOnItsHeader)
{
    // The whole sequence runs once on the light theme and once on the dark theme.
    for (bool dark : { false, true }) {
        SCOPED_TRACE(dark);
        app->prefs().setCanvasKeyMinimized(false);
        auto shown = show(dark ? DeckTheme::paperDark() : DeckTheme::paperLight());
        CanvasLegend* legend = shown->chrome->legend();
        ASSERT_NE(legend, nullptr);
        EXPECT_EQ(legend->pos(), ChromeLayer::legendCorner);
        const QSize open = legend->size();
        EXPECT_EQ(legend->accessibleName(), QStringLiteral("Minimize canvas key"));
        shown->host.repaint();
        test::saveSpecimen(shown->host.grab().toImage(),
            dark ? QStringLiteral("chrome-legend-open-dark") : QStringLiteral("chrome-legend-open-light"));
        // Below the header: nothing.
        QTest::mouseClick(legend, Qt::LeftButton, {}, QPoint(20, int(legend->headerRect().bottom()) + 12));
        EXPECT_FALSE(app->prefs().canvasKeyMinimized());
        // A click in the header's centre minimizes the legend. It shrinks in both directions, its
        // accessible name flips, and it stays inside the mask.
        QTest::mouseClick(legend, Qt::LeftButton, {}, legend->headerRect().center().toPoint());
        EXPECT_TRUE(app->prefs().canvasKeyMinimized());
        EXPECT_LT(legend->height(), open.height());
        EXPECT_LT(legend->width(), open.width());
        EXPECT_EQ(legend->accessibleName(), QStringLiteral("Expand canvas key"));
        EXPECT_TRUE(shown->chrome->mask().contains(legend->geometry().center()));
        shown->host.repaint();
        test::saveSpecimen(shown->host.grab().toImage(),
            dark ? QStringLiteral("chrome-legend-folded-dark")
                 : QStringLiteral("chrome-legend-folded-light"));
        QTest::mouseClick(legend, Qt::LeftButton, {}, legend->headerRect().center().toPoint());
        EXPECT_FALSE(app->prefs().canvasKeyMinimized());
        EXPECT_EQ(legend->size(), open);
        // The legend keeps its picture between frames, until the theme changes it.
        const QImage before = legend->grab().toImage();
        shown->chrome->setTheme(dark ? DeckTheme::paperLight() : DeckTheme::paperDark());
        EXPECT_NE(legend->grab().toImage(), before);
    }
}

TEST_F(ChromeLayerTest, LegendColoursFollowBranchesAndSurroundings)
{
    // Three capsules cycle through the branch colours. One colour repeats three times, and two
    // colours give first, second, first.
    DeckTheme one = DeckTheme::paperLight();
    one.branches = { QColor(10, 20, 30) };
    EXPECT_EQ(CanvasLegend::capsuleColours(one),
        QList<QColor>({ one.branches[0], one.branches[0], one.branches[0] }));
    DeckTheme two = DeckTheme::paperLight();
    two.branches = { QColor(1, 2, 3), QColor(4, 5, 6) };
    EXPECT_EQ(CanvasLegend::capsuleColours(two),
        QList<QColor>({ two.branches[0], two.branches[1], two.branches[0] }));
    DeckTheme light = DeckTheme::paperLight();
    // The panel is paper over light surroundings and the canvas colour when surroundDark is set,
    // whichever base theme is used.
    EXPECT_EQ(CanvasLegend::panelFill(light), Brand::paper);
    light.surroundDark = true;
    EXPECT_EQ(CanvasLegend::panelFill(light), light.canvas);
    DeckTheme dark = DeckTheme::paperDark();
    EXPECT_EQ(CanvasLegend::panelFill(dark), dark.canvas);
    dark.surroundDark = false;
    EXPECT_EQ(CanvasLegend::panelFill(dark), Brand::paper);
}

} // namespace
} // namespace qh::apptest

namespace qh::apptest {
namespace {

TEST_F(ChromeLayerTest, TheDealerChipOpensThePickerWhichChangesTheDealer)
{
    auto shown = show(DeckTheme::paperLight());
    ChromeLayer& chrome = *shown->chrome;
    ProjectSession& session = *app->session();
    EXPECT_EQ(chrome.dealerChip()->dealerName(), session.profile().name);
    // The accessible name is the dealer's name with "Dealer: " in front of it.
    EXPECT_EQ(chrome.dealerChip()->accessibleName(), QStringLiteral("Dealer: ") + session.profile().name);
    chrome.dealerChip()->click();
    EXPECT_TRUE(session.panels().showDealers());
    PaperPopover* popover = chrome.dealerPopover();
    ASSERT_NE(popover, nullptr);
    auto* picker = qobject_cast<DealerPicker*>(popover->content());
    ASSERT_NE(picker, nullptr);
    const QList<DealerProfile> all = app->dealers().all();
    ASSERT_GE(all.size(), 2);
    ASSERT_EQ(picker->rows().size(), all.size());
    ASSERT_GE(picker->currentRow(), 0);
    EXPECT_EQ(all.at(picker->currentRow()).id, session.profile().id);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popover));
    popover->repaint();
    test::saveSpecimen(popover->grab().toImage(), QStringLiteral("chrome-dealers-light"));

    // The deck stores no lens of its own: choosing the default stores it, as a change;
    // choosing it again changes nothing. Either way the picker closes.
    const int undoSteps = session.undoStack().count();
    picker->rows().at(picker->currentRow())->click();
    EXPECT_FALSE(session.panels().showDealers());
    EXPECT_EQ(chrome.dealerPopover(), nullptr);
    EXPECT_EQ(session.undoStack().count(), undoSteps + 1);
    chrome.dealerChip()->click();
    picker = qobject_cast<DealerPicker*>(chrome.dealerPopover()->content());
    picker->rows().at(picker->currentRow())->click();
    EXPECT_EQ(session.undoStack().count(), undoSteps + 1);

    chrome.dealerChip()->click();
    picker = qobject_cast<DealerPicker*>(chrome.dealerPopover()->content());
    // The row chosen is 0 unless row 0 is current, in which case it is row 1; at least two rows
    // were asserted above.
    const int other = picker->currentRow() == 0 ? 1 : 0;
    picker->rows().at(other)->click();
    EXPECT_EQ(session.project().dealerID, all.at(other).id);
    EXPECT_EQ(chrome.dealerChip()->dealerName(), all.at(other).name);
    ASSERT_TRUE(session.notice());
    // Changing the dealer posts a notice naming the new one.
    EXPECT_EQ(session.notice()->text, all.at(other).name + QStringLiteral(" is dealing now"));
    EXPECT_FALSE(session.panels().showDealers());
}

} // namespace
} // namespace qh::apptest

namespace qh::apptest {
namespace {

TEST(SaveProblemBars, TitleAndTheOneStepFollowWhatTheLibraryKnows)
{
    struct Case {
        bool blocked, incomplete;
        const char* title;
        SaveProblemBar::Action action;
    };
    // An incomplete load gives DuplicateDeck whether or not saving is blocked. Blocked alone gives
    // no action. With neither flag the title changes and the action is TryAgain.
    const Case cases[] = {
        { false, true, "Changes here aren't saved", SaveProblemBar::Action::DuplicateDeck },
        { true, true, "Changes here aren't saved", SaveProblemBar::Action::DuplicateDeck },
        { true, false, "Changes here aren't saved", SaveProblemBar::Action::None },
        { false, false, "Your changes aren't being saved", SaveProblemBar::Action::TryAgain },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // The fields are the message, the blocked flag and the incomplete flag, in that order.
        const SaveProblemBar::State state { QStringLiteral("Disk full"), c.blocked, c.incomplete };
        EXPECT_EQ(SaveProblemBar::title(state), QString::fromUtf8(c.title));
        EXPECT_EQ(SaveProblemBar::action(state), c.action);
        SaveProblemBar bar(state, DeckTheme::paperLight(), {});
        // A button exists exactly when the action is not None.
        EXPECT_EQ(bar.button() != nullptr, c.action != SaveProblemBar::Action::None);
    }
}

TEST_F(ChromeLayerTest, TheSaveBarSitsAtTheTopAndTheNoticeUnderIt)
{
    for (bool dark : { false, true }) {
        SCOPED_TRACE(dark);
        auto shown = show(dark ? DeckTheme::paperDark() : DeckTheme::paperLight());
        ChromeLayer& chrome = *shown->chrome;
        ProjectSession& session = *app->session();
        session.notify(QStringLiteral("Kept 2 cards"));
        EXPECT_EQ(chrome.noticeView()->geometry().top(), ChromeLayer::columnTop);
        session.setSaveError(QStringLiteral("The library refused the change: disk full."));
        SaveProblemBar* bar = chrome.saveProblemBar();
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->geometry().top(), ChromeLayer::columnTop);
        // QRect's bottom is inclusive, so +1 is the first row below the bar and 8 is the gap. A
        // bar ending at 51 puts the notice's top at 60.
        EXPECT_EQ(chrome.noticeView()->geometry().top(), bar->geometry().bottom() + 1 + 8);
        ASSERT_NE(bar->button(), nullptr);
        EXPECT_EQ(bar->button()->accessibleName(), QStringLiteral("Try Again"));
        shown->host.repaint();
        test::saveSpecimen(shown->host.grab().toImage(),
            dark ? QStringLiteral("chrome-save-notice-dark") : QStringLiteral("chrome-save-notice-light"));
        // Once a save works again the bar goes and the notice moves up.
        session.setSaveError(std::nullopt);
        EXPECT_EQ(chrome.saveProblemBar(), nullptr);
        EXPECT_EQ(chrome.noticeView()->geometry().top(), ChromeLayer::columnTop);
        // The session outlives each iteration, so the notice is cleared before the second theme
        // runs.
        session.setNotice(std::nullopt);
    }
}

TEST_F(ChromeLayerTest, TheColumnSpringsItsPartsInAndOutOfPlace)
{
    // Motion is on here, so the column animates instead of placing parts at once.
    app->setReduceMotion(false);
    auto shown = show(DeckTheme::paperLight());
    ChromeLayer& chrome = *shown->chrome;
    ProjectSession& session = *app->session();
    const auto settled = [&] { return !chrome.columnMoving(); };

    // A notice comes down from above the top edge to its place.
    session.notify(QStringLiteral("Kept 2 cards"));
    QPointer<NoticeView> first = chrome.noticeView();
    ASSERT_TRUE(first);
    // The notice starts above columnTop and columnMoving stays true until it reaches its place.
    EXPECT_LT(first->geometry().top(), ChromeLayer::columnTop);
    EXPECT_TRUE(chrome.columnMoving());
    ASSERT_TRUE(test::waitFor(settled, 20000));
    EXPECT_EQ(first->geometry().top(), ChromeLayer::columnTop);

    // The save bar takes the top and the notice moves down under it.
    session.setSaveError(QStringLiteral("The library refused the change: disk full."));
    QPointer<SaveProblemBar> bar = chrome.saveProblemBar();
    ASSERT_TRUE(bar);
    ASSERT_TRUE(test::waitFor(settled, 20000));
    EXPECT_EQ(bar->geometry().top(), ChromeLayer::columnTop);
    EXPECT_EQ(first->geometry().top(), bar->geometry().bottom() + 1 + 8);

    // A new notice replaces the first, which leaves taking no clicks and is gone once out
    // of sight; a cleared error sends the bar away and the notice moves up.
    session.notify(QStringLiteral("Removed 1 card"));
    QPointer<NoticeView> second = chrome.noticeView();
    ASSERT_TRUE(second);
    ASSERT_NE(second, first);
    ASSERT_TRUE(first);
    // The first notice stays while it leaves but ignores the mouse. Its QPointer goes null once it
    // is deleted.
    EXPECT_TRUE(first->testAttribute(Qt::WA_TransparentForMouseEvents));
    session.setSaveError(std::nullopt);
    EXPECT_EQ(chrome.saveProblemBar(), nullptr);
    ASSERT_TRUE(bar);
    // The bar leaves the accessor at once, and its area leaves the mask while it is still on
    // screen.
    EXPECT_FALSE(chrome.mask().contains(bar->geometry().center()));
    ASSERT_TRUE(test::waitFor([&] { return settled() && !first && !bar; }, 20000));
    EXPECT_EQ(second->geometry().top(), ChromeLayer::columnTop);
    EXPECT_TRUE(chrome.mask().contains(second->geometry().center()));
}

} // namespace
} // namespace qh::apptest

namespace qh::apptest {
namespace {

TEST_F(ChromeLayerTest, TryAgainSavesTheDeckOnceTheCauseIsGoneAndTheBarGoes)
{
    auto shown = show(DeckTheme::paperLight());
    ChromeLayer& chrome = *shown->chrome;
    ProjectSession& session = *app->session();
    EXPECT_FALSE(session.saveBlockedByDesign());
    // With writes broken, the rename's save fails. The callback only signals that an answer came
    // back, whatever the outcome.
    breakWrites();
    session.edits().rename(QStringLiteral("Trip to Oslo"));
    bool answered = false;
    session.saveNowThen([&](bool) { answered = true; });
    ASSERT_TRUE(test::waitFor([&] { return answered; }, 20000));
    SaveProblemBar* bar = chrome.saveProblemBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(SaveProblemBar::title(bar->state()), QStringLiteral("Your changes aren't being saved"));
    ASSERT_NE(bar->button(), nullptr);

    mendWrites();
    // With writes mended, Try Again saves, and the saved revision catches up with the project's
    // revision.
    bar->button()->click();
    QTRY_VERIFY_WITH_TIMEOUT(chrome.saveProblemBar() == nullptr, test::patient(20000));
    EXPECT_EQ(session.savedRevision(), session.projectRevision());
    // The chrome and the app are torn down before the library is opened again directly, off the
    // GUI thread.
    shown.reset();
    app.reset();
    const auto stored = sessiontest::offGuiThread([&] {
        auto store = ProjectStore::open(libraryPath());
        return store ? (*store)->load(trip.id) : std::nullopt;
    });
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->name, QStringLiteral("Trip to Oslo"));
}

TEST_F(ChromeLayerTest, ADeckLoadedIncompletelyOffersOnlyItsDuplicate)
{
    app.reset();
    // The app is reset first. Trip's meta column is then overwritten with an empty JSON array, so
    // the restarted app loads Trip incomplete and blocks saving.
    storetest::execOn(libraryPath(), "UPDATE projects SET meta = CAST('[]' AS BLOB) WHERE name = 'Trip'");
    start();
    ProjectSession& session = *app->session();
    ASSERT_EQ(session.project().id, trip.id);
    EXPECT_TRUE(session.loadedIncomplete());
    EXPECT_TRUE(session.saveBlockedByDesign());
    auto shown = show(DeckTheme::paperLight());
    SaveProblemBar* bar = shown->chrome->saveProblemBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(SaveProblemBar::title(bar->state()), QStringLiteral("Changes here aren't saved"));
    ASSERT_NE(bar->button(), nullptr);
    EXPECT_EQ(bar->button()->accessibleName(), QStringLiteral("Duplicate Deck"));
}

} // namespace
} // namespace qh::apptest
