/*
 * Exercises the page preview pane and its parts: the header's heading, the issue and ask bars, the
 * device bar and the page area. PaneStateTest builds panes with no task runner, so no web view
 * loads, over one PagePreviews that holds every card's page state by card id. A test changes that
 * state through report, setReach, startPointing and pick, and the pane of the matching card
 * follows. Whatever the pane asks for comes back through Setup::onAction, which the fixture
 * records. PanePixelsTest adds a runner and snapshots and loads a real one-colour page to check
 * what is painted.
 */
#include "BuildMode/Snapshots.h"
#include "BuildSide/PagePreviews.h"
#include "Design/Theme/DeckTheme.h"
#include "Pages/AskBar.h"
#include "Pages/IssueBar.h"
#include "Pages/PagePreviewPane.h"
#include "Pages/PageWebView.h"
#include "Pages/PaneButton.h"
#include "Pages/PaneDeviceBar.h"
#include "Pages/PaneHeader.h"
#include "Pages/PanePageArea.h"
#include "Support/ThreadPoolRunner.h"
#include "TestEnvironment.h"
#include "support/ManualClock.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

namespace qh {
namespace {

using Bar = PanePageArea::Bar;

// The page area and the page's place, in the pane.
QRectF pageAreaOf(const PagePreviewPane& pane)
{
    // The page area's rectangle, moved from the area widget's coordinates into the pane's by the
    // widget's position. This holds while the area is a direct child of the pane.
    return pane.area()->area().translated(pane.area()->pos());
}

// The page's own rectangle, moved into pane coordinates the same way; the clicks and pixel reads
// below use these points.
QRect pageRectOf(const PagePreviewPane& pane)
{
    return pane.area()->pageRect().translated(pane.area()->pos());
}

TEST(PagePreviewPaneTest, TheHeaderNamesThePageByFileOrHostAndPort)
{
    struct Case {
        QUrl url;
        bool running;
        bool versionShown;
        QString heading;
    };
    // The label is the host and port for a web address, with the path dropped, or the file name
    // for a local file, upper-cased. A running run puts LIVE before it and wins over a shown
    // version; a shown version alone puts THEN. For example, index.html with both flags set reads
    // LIVE · INDEX.HTML.
    const Case cases[] = {
        { QUrl("http://localhost:5173/"), false, false, "LOCALHOST:5173" },
        { QUrl("http://localhost:5173/app/"), true, false, "LIVE \u00B7 LOCALHOST:5173" },
        { QUrl("https://example.com/docs"), false, false, "EXAMPLE.COM" },
        { QUrl::fromLocalFile("/tmp/site/index.html"), false, false, "INDEX.HTML" },
        { QUrl::fromLocalFile("/tmp/site/index.html"), false, true, "THEN \u00B7 INDEX.HTML" },
        { QUrl::fromLocalFile("/tmp/site/index.html"), true, true, "LIVE \u00B7 INDEX.HTML" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(PaneHeader::heading(PaneHeader::label(c.url), c.running, c.versionShown), c.heading)
            << c.url.toString().toStdString();
    // The missing-page text keeps the file name as given, not upper-cased.
    EXPECT_EQ(PanePageArea::missingText("index.html"), "index.html isn't in the folder right now");
}

TEST(PagePreviewPaneTest, TheIssueBarCountsEveryProblemAndListsTheFirstFive)
{
    // Only a count of one is singular; two and seven take the plural.
    EXPECT_EQ(IssueBar::countText(1), "1 problem on the page");
    EXPECT_EQ(IssueBar::countText(2), "2 problems on the page");
    EXPECT_EQ(IssueBar::countText(7), "7 problems on the page");
    PagePreviews::Issue withSource { PagePreviews::Issue::Kind::Error, "Uncaught Error: boom", "app.js:4" };
    PagePreviews::Issue without { PagePreviews::Issue::Kind::Missing, "Couldn\u2019t load logo.png",
        std::nullopt };
    // A line adds the source in parentheses only when the issue has one.
    EXPECT_EQ(IssueBar::line(withSource), "Uncaught Error: boom (app.js:4)");
    EXPECT_EQ(IssueBar::line(without), "Couldn\u2019t load logo.png");

    // Seven issues are measured closed, then open. Opening the list adds rows, and the count's
    // description still names all seven, one per line.
    IssueBar bar;
    bar.resize(360, 40);
    QList<PagePreviews::Issue> seven;
    for (int i = 0; i < 7; ++i)
        seven.append(
            { PagePreviews::Issue::Kind::Console, QStringLiteral("problem %1").arg(i), std::nullopt });
    bar.setIssues(seven);
    const int closed = bar.heightFor(360);
    EXPECT_EQ(bar.accessibleDescription().split(u'\n').size(), 7); // the count's tooltip
    bar.setListOpen(true);
    const int open = bar.heightFor(360);
    EXPECT_GT(open, closed);
    // Cutting the list to five leaves the open height unchanged, so the open list holds at most
    // five rows whatever the count.
    seven.resize(5);
    bar.setIssues(seven);
    EXPECT_EQ(bar.heightFor(360), open); // five rows, whatever the count
}

// Return in the request line sends once and reaches nothing behind the bar, where the
// table would open its focused card.
TEST(AskBarTest, ReturnSendsOnceAndGoesNoFurther)
{
    // A parent widget that counts every key press reaching it and accepts it, so a Return the ask
    // bar let go would end up counted here.
    class KeyWitness final : public QWidget {
    public:
        int keys = 0;

    protected:
        void keyPressEvent(QKeyEvent* event) override
        {
            ++keys;
            event->accept();
        }
    };
    KeyWitness table;
    // The bar is a child of the witness, so a key the field does not accept would propagate to it.
    auto* bar = new AskBar(&table);
    bar->resize(360, 60);
    bar->setPicked(PagePreviews::Element { "body > h1", "h1", "The tide is in", "<h1>" });
    bar->setRequest(QStringLiteral("Make the heading larger"));
    int sent = 0;
    QObject::connect(bar, &AskBar::sendPressed, bar, [&sent] { ++sent; });
    // Return and Enter each send once: two sends in all, and no key reaches the parent.
    for (const Qt::Key key : { Qt::Key_Return, Qt::Key_Enter })
        QTest::keyClick(bar->field(), key);
    EXPECT_EQ(sent, 2);
    EXPECT_EQ(table.keys, 0);
}

// A pane without a web view (no runner) over a card's page state.
class PaneStateTest : public ::testing::Test {
protected:
    // Builds a pane over the fixture's PagePreviews at 420 by 260. With the default null runner it
    // has no web view, so only state and painting are tested.
    std::unique_ptr<PagePreviewPane> make(PagePreviewPane::Setup setup, TaskRunner* runner = nullptr)
    {
        PagePreviewPane::Services services;
        services.runner = runner;
        services.previews = &previews;
        auto pane = std::make_unique<PagePreviewPane>(services, std::move(setup));
        pane->resize(420, 260);
        return pane;
    }

    // A setup for the fixture's card at url, over /tmp/site in the light Paper theme, expandable,
    // with onAction recording what the pane asked.
    PagePreviewPane::Setup setup(const QUrl& url)
    {
        PagePreviewPane::Setup s;
        s.cardID = card;
        s.url = url;
        s.folder = QStringLiteral("/tmp/site");
        s.theme = DeckTheme::make(ThemeID::Paper, false);
        s.expandable = true;
        s.onAction = [this](CommandID command, const QString& text) {
            actions.append({ command, text });
            // Records whether the card was still pointing when each action arrived, so a test can
            // tell that the pane ended pointing before asking to hide.
            pointingWhenActed.append(previews.pointing().contains(card));
        };
        return s;
    }

    PagePreviews previews;
    QUuid card = QUuid::createUuid();
    QList<std::pair<CommandID, QString>> actions; // what the pane asked, with its text
    // One entry per action, kept in step with actions.
    QList<bool> pointingWhenActed;
};

TEST_F(PaneStateTest, AtMostOneBarShowsAndTheServerSlotOnlyOverALocalPageNothingAnswers)
{
    struct Case {
        const char* name;
        QUrl url;
        bool running;
        bool pointing;
        bool issues;
        std::optional<PagePreviews::Reach> reach;
        Bar bar;
        bool serverSlot;
    };
    const QUrl local("http://localhost:5173/");
    const QUrl file = QUrl::fromLocalFile("/tmp/site/index.html");
    const QUrl remote("https://example.com/");
    using R = PagePreviews::Reach;
    // Pointing decides first: Ask shows whenever the card points, even while running or over
    // problems. Otherwise Issues shows when there are problems, the run is not running and the
    // page is not unreachable; an unknown reach still counts. An unreachable page hides its
    // problems. The server slot needs a local http address that is Unreachable; the unreachable
    // remote page gets none.
    const Case cases[] = {
        { "quiet page", file, false, false, false, R::Loaded, Bar::None, false },
        { "problems", file, false, false, true, R::Loaded, Bar::Issues, false },
        { "problems, no reach yet", file, false, false, true, std::nullopt, Bar::Issues, false },
        { "problems while running", file, true, false, true, R::Loaded, Bar::None, false },
        { "pointing over problems", file, false, true, true, R::Loaded, Bar::Ask, false },
        { "pointing while running", file, true, true, false, R::Loaded, Bar::Ask, false },
        { "local server not answering", local, false, false, true, R::Unreachable, Bar::None, true },
        { "local, running, pointing", local, true, true, false, R::Unreachable, Bar::Ask, true },
        { "remote not answering", remote, false, false, true, R::Unreachable, Bar::None, false },
    };
    for (const Case& c : cases) {
        // All cases share one PagePreviews, so each starts by ending pointing and marking the page
        // loading before setting its own state.
        previews.stopPointing(card);
        previews.pageLoading(card);
        if (c.issues)
            previews.report({ PagePreviews::Issue::Kind::Error, "Uncaught Error: boom", std::nullopt }, card);
        if (c.reach)
            previews.setReach(*c.reach, card);
        if (c.pointing)
            previews.startPointing(card);
        PagePreviewPane::Setup s = setup(c.url);
        s.running = c.running;
        const auto pane = make(s);
        // The bars are read after show(), since isVisible() is false for every widget of a hidden
        // pane.
        pane->show();
        EXPECT_EQ(pane->area()->bar(), c.bar) << c.name;
        EXPECT_EQ(pane->area()->serverSlotShown(), c.serverSlot) << c.name;
        EXPECT_EQ(pane->area()->issueBar()->isVisible(), c.bar == Bar::Issues) << c.name;
        EXPECT_EQ(pane->area()->askBar()->isVisible(), c.bar == Bar::Ask) << c.name;
        // A fix is offered whenever the run is not running, whichever bar shows.
        EXPECT_EQ(pane->area()->issueBar()->fixOffered(), !c.running) << c.name;
    }
}

// A null onAction makes the card still: its header keeps only the version toggle, and a version in
// the setup starts with that version shown.
TEST_F(PaneStateTest, TheHeaderOffersControlsOnlyToAnInteractiveCardAndHidingEndsPointingFirst)
{
    PagePreviewPane::Setup still = setup(QUrl::fromLocalFile("/tmp/site/index.html"));
    still.onAction = nullptr;
    still.version = QStringLiteral("abc123");
    const auto quiet = make(still);
    EXPECT_NE(quiet->header()->versionButton(), nullptr);
    EXPECT_EQ(quiet->header()->scopeButton(), nullptr);
    EXPECT_EQ(quiet->header()->reloadButton(), nullptr);
    EXPECT_EQ(quiet->header()->expandButton(), nullptr);
    EXPECT_EQ(quiet->header()->hideButton(), nullptr);
    EXPECT_TRUE(quiet->versionShown());
    EXPECT_EQ(quiet->header()->heading(), "THEN \u00B7 INDEX.HTML");
    // The toggle shows the folder as it is now, unlit.
    EXPECT_TRUE(quiet->header()->versionButton()->isOn());
    // One click switches to the folder as it is now. The heading drops THEN, the toggle turns off,
    // and its help offers the run's page again.
    quiet->header()->versionButton()->click();
    EXPECT_FALSE(quiet->versionShown());
    EXPECT_FALSE(quiet->header()->versionButton()->isOn());
    EXPECT_EQ(quiet->header()->versionButton()->help(), "Show the page as this run left it");
    EXPECT_EQ(quiet->header()->heading(), "INDEX.HTML");

    PagePreviewPane::Setup web = setup(QUrl("http://localhost:5173/"));
    web.version = QStringLiteral("abc123"); // a web page has no version toggle
    const auto pane = make(web);
    pane->show();
    // Even given a version, a web address gets no toggle, but it gets every interactive control.
    EXPECT_EQ(pane->header()->versionButton(), nullptr);
    ASSERT_NE(pane->header()->scopeButton(), nullptr);
    ASSERT_NE(pane->header()->expandButton(), nullptr);
    ASSERT_NE(pane->header()->hideButton(), nullptr);
    EXPECT_EQ(pane->header()->scopeButton()->help(), "Point at something on the page and say what to change");
    // The scope toggle starts pointing in the shared PagePreviews itself, with no action; its help
    // then tells how to stop.
    pane->header()->scopeButton()->click();
    EXPECT_TRUE(previews.pointing().contains(card));
    EXPECT_TRUE(pane->header()->scopeButton()->isOn());
    EXPECT_EQ(pane->header()->scopeButton()->help(), "Stop pointing");
    pane->header()->expandButton()->click();
    pane->header()->hideButton()->click();
    // Only expand and hide reached onAction: Open first, then ToggleBuildPreview.
    ASSERT_EQ(actions.size(), 2);
    EXPECT_EQ(actions.at(0).first, CommandID::Open);
    EXPECT_EQ(actions.at(1).first, CommandID::ToggleBuildPreview);
    // The hide action arrived after pointing had already ended, and the scope toggle shows it off.
    EXPECT_FALSE(pointingWhenActed.at(1));
    EXPECT_FALSE(pane->header()->scopeButton()->isOn());

    PagePreviewPane::Setup small = web;
    // The same web setup made not expandable loses only the expand button.
    small.expandable = false;
    EXPECT_EQ(make(small)->header()->expandButton(), nullptr);
}

TEST_F(PaneStateTest, ARequestIsSentTrimmedOnlyWithAPickAndClearedAfter)
{
    // Pointing starts after the pane is shown, so the ask bar appears in answer to the state
    // change.
    const auto pane = make(setup(QUrl::fromLocalFile("/tmp/site/index.html")));
    pane->show();
    previews.startPointing(card);
    AskBar& bar = *pane->area()->askBar();
    ASSERT_TRUE(bar.isVisible());
    EXPECT_FALSE(bar.field()->isVisible()); // "Click what you want changed" until a pick
    bar.setRequest("make it blue");
    // Emitting sendPressed directly, past the bar's own check, shows that the pane itself refuses
    // to send without a pick and keeps the text.
    Q_EMIT bar.sendPressed();
    EXPECT_TRUE(actions.isEmpty()); // nothing picked
    EXPECT_EQ(bar.request(), "make it blue");

    previews.pick({ "#cta > h1", "h1", "Welcome to the tide tables", "<h1>Welcome" }, card);
    EXPECT_TRUE(bar.field()->isVisible());
    // Whitespace alone counts as empty: canSend is false, a send does nothing, and the text stays
    // as typed.
    bar.setRequest("   ");
    EXPECT_FALSE(bar.canSend());
    Q_EMIT bar.sendPressed();
    EXPECT_TRUE(actions.isEmpty());
    EXPECT_EQ(bar.request(), "   ");

    // The surrounding spaces and the tab are trimmed, so the action carries "Make the heading
    // larger", and the field is emptied after.
    bar.setRequest("  Make the heading larger\t");
    EXPECT_TRUE(bar.canSend());
    QTest::keyClick(bar.field(), Qt::Key_Return);
    ASSERT_EQ(actions.size(), 1);
    EXPECT_EQ(
        actions.front(), std::make_pair(CommandID::AskAboutPage, QStringLiteral("Make the heading larger")));
    EXPECT_EQ(bar.request(), "");
    EXPECT_TRUE(previews.pointing().contains(card)); // the session ends it once it acts

    bar.setRequest("later");
    // Unlike a send, Escape ends pointing, drops the pick and empties the field.
    QTest::keyClick(bar.field(), Qt::Key_Escape);
    EXPECT_FALSE(previews.pointing().contains(card));
    EXPECT_FALSE(previews.picked().contains(card));
    EXPECT_EQ(bar.request(), "");
}

// Only the pane's folder, named exactly, counts: /tmp/site/ with a trailing slash and /tmp/other
// both leave the count at 1.
TEST_F(PaneStateTest, OnlyItsOwnFolderWrittenExactlyReloadsThePageAsItIsNow)
{
    PagePreviewPane::Setup s = setup(QUrl::fromLocalFile("/tmp/site/index.html"));
    const auto pane = make(s);
    pane->folderChanged("/tmp/site");
    EXPECT_EQ(pane->reloads(), 1);
    pane->folderChanged("/tmp/site/");
    pane->folderChanged("/tmp/other");
    EXPECT_EQ(pane->reloads(), 1);
    // With a version set, the page shows that run's snapshot, which a folder write does not touch,
    // so no reload follows; the reload button still reloads.
    s.version = QStringLiteral("abc123");
    pane->setSetup(s);
    pane->folderChanged("/tmp/site"); // the run's version doesn't change
    EXPECT_EQ(pane->reloads(), 1);
    pane->header()->reloadButton()->click();
    EXPECT_EQ(pane->reloads(), 2);
}

TEST_F(PaneStateTest, AWidthIsCentredInThePaneWithTheTintLeftOnBothSides)
{
    // devices gives the pane a device bar, and heightFor(s) gives the height this setup needs.
    PagePreviewPane::Setup s = setup(QUrl("http://localhost:5173/"));
    s.devices = true;
    s.engaged = true;
    s.height = 400;
    const auto pane = make(s);
    pane->resize(1502, int(PagePreviewPane::heightFor(s)));
    pane->show();
    // At Fit, a 1502 px pane gives a 1500 px page.
    EXPECT_EQ(pageRectOf(*pane).width(), 1500);
    PaneDeviceBar* bar = pane->deviceBar();
    ASSERT_NE(bar, nullptr);
    // The click lands in the centre of Desktop's hit area, as a person's would; afterwards the
    // pane and the bar agree on the choice.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->area(PageDevice::Kind::Desktop).center().toPoint());
    EXPECT_EQ(pane->device(), PageDevice::Kind::Desktop);
    EXPECT_EQ(bar->device(), PageDevice::Kind::Desktop);
    EXPECT_EQ(pane->reloads(), 0); // a width never reloads
    const QRect page = pageRectOf(*pane);
    // 1500 px is room enough for 1280, so the desktop page keeps its width and sits centred in the
    // pane, within a pixel, with tint on both sides.
    EXPECT_EQ(page.width(), 1280);
    EXPECT_NEAR(page.center().x(), pane->width() / 2.0, 1.0);
    pane->setDevice(PageDevice::Kind::Phone);
    // setDevice changes the width without the bar, here to 390.
    EXPECT_EQ(pageRectOf(*pane).width(), 390);
}

TEST_F(PaneStateTest, TheDeviceBarShowsTheRunningServersCommandAndStopsIt)
{
    struct Case {
        const char* name;
        QUrl url;
        bool devices;
        std::optional<QString> command;
        bool bar;
        QString shown;
    };
    const QUrl local("http://localhost:5173/");
    const QUrl file = QUrl::fromLocalFile("/tmp/site/index.html");
    // The server part shows only on a pane with devices over a local address. Its text is the
    // server's command, or "Dev server" when none is known; a file page, or a pane without
    // devices, shows none.
    const Case cases[] = {
        { "local page, server started here", local, true, QStringLiteral("npm run dev"), true,
            QStringLiteral("npm run dev") },
        { "local page, no command known", local, true, std::nullopt, true, QStringLiteral("Dev server") },
        { "a file page", file, true, QStringLiteral("npm run dev"), false, {} },
        { "the table's pane has no device bar", local, false, QStringLiteral("npm run dev"), false, {} },
    };
    for (const Case& c : cases) {
        QStringList stopped;
        PagePreviewPane::Services services;
        services.previews = &previews;
        // Every folder has a server at the local address, and its command is the case's.
        services.server = [](const QString&) { return std::optional<QUrl>(QUrl("http://localhost:5173/")); };
        services.serverCommand = [command = c.command](const QString&) { return command; };
        // Each stop records the folder it was asked for.
        services.stopServer = [&stopped](const QString& folder) { stopped.append(folder); };
        PagePreviewPane::Setup s = setup(c.url);
        s.devices = c.devices;
        s.height = 300;
        PagePreviewPane pane(services, s);
        pane.resize(900, int(PagePreviewPane::heightFor(s)));
        pane.show();
        PaneDeviceBar* bar = pane.deviceBar();
        EXPECT_EQ(bar != nullptr, c.devices) << c.name;
        EXPECT_EQ(bar && bar->serverShown(), c.bar) << c.name;
        if (!c.bar) {
            // Where nothing shows, the stop rectangle is empty, so no click can land on it.
            EXPECT_TRUE(!bar || bar->layout().stop.isEmpty()) << c.name;
            continue;
        }
        EXPECT_EQ(bar->command(), c.shown) << c.name;
        const QRectF stop = bar->layout().stop;
        // Stop lies right of the last width, Desktop, and inside the bar.
        EXPECT_GT(stop.left(), bar->area(PageDevice::Kind::Desktop).right()) << c.name;
        EXPECT_LE(stop.right(), bar->width()) << c.name;
        // A click at its centre stops the server of the setup's folder once and does not count as
        // choosing a width.
        QTest::mouseClick(bar, Qt::LeftButton, {}, stop.center().toPoint());
        EXPECT_EQ(stopped, QStringList { QStringLiteral("/tmp/site") }) << c.name;
        EXPECT_EQ(pane.device(), PageDevice::Kind::Fit) << c.name; // not taken for a width
    }
}

TEST_F(PaneStateTest, TheWorkingDotMovesWhileTheRunWorksUnlessMotionIsReduced)
{
    // reduceMotion is read through the callback, so flipping reduced changes the answer without a
    // new setup.
    bool reduced = false;
    ManualClock clock;
    PagePreviewPane::Services services;
    services.previews = &previews;
    // ManualClock drives the animation, so frames change only when the test advances it.
    services.clock = &clock;
    services.reduceMotion = [&reduced] { return reduced; };
    PagePreviewPane::Setup s = setup(QUrl::fromLocalFile("/tmp/site/index.html"));
    s.running = true;
    PagePreviewPane pane(services, s);
    pane.resize(420, 260);
    pane.show();
    const PaneHeader& header = *pane.header();
    EXPECT_TRUE(header.animating());
    // The ring is drawn at different sizes as the session's clock moves, and alike while
    // it stands.
    const QRect mark(0, 8, 24, 24);
    const QImage first = pane.grab(mark).toImage();
    EXPECT_EQ(pane.grab(mark).toImage(), first);
    // After 400 ms on the clock, the ring is drawn differently.
    clock.advance(std::chrono::milliseconds(400));
    EXPECT_NE(pane.grab(mark).toImage(), first);
    // Once reduced motion is asked for, animating() is false at once, with no other call to the
    // pane.
    reduced = true;
    EXPECT_FALSE(header.animating());
    reduced = false;
    // Back at full motion but no longer running, setSetup stops the dot.
    s.running = false;
    pane.setSetup(s);
    EXPECT_FALSE(header.animating()); // an ended run has no working dot
}

// Every card's page state lives in one PagePreviews; a change to one card's reaches only
// that card's pane, which repaints, while the panes of other cards stay as they were.
TEST_F(PaneStateTest, AChangeToOneCardsPageStateReachesOnlyThatCardsPane)
{
    // Counts paint events on the widgets it watches; returning false lets every paint go through.
    class PaintWitness final : public QObject {
    public:
        int paints = 0;

    protected:
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint)
                ++paints;
            return false;
        }
    };
    // Watches the pane and each child widget it has now; children added later are not watched.
    const auto watch = [](QWidget& pane, PaintWitness& witness) {
        pane.installEventFilter(&witness);
        for (QWidget* part : pane.findChildren<QWidget*>())
            part->installEventFilter(&witness);
    };
    const QUuid other = QUuid::createUuid();
    PagePreviewPane::Setup theirs = setup(QUrl::fromLocalFile("/tmp/site/index.html"));
    theirs.cardID = other;
    const auto mine = make(setup(QUrl::fromLocalFile("/tmp/site/index.html")));
    const auto theirPane = make(theirs);
    mine->show();
    theirPane->show();
    // Both panes are exposed and their pending events handled before the witnesses go in, so the
    // first paints are not counted.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(mine.get()));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(theirPane.get()));
    QCoreApplication::processEvents();
    PaintWitness minePainted;
    PaintWitness theirsPainted;
    watch(*mine, minePainted);
    watch(*theirPane, theirsPainted);

    // Four changes, all to this card: a problem, a loaded page, pointing and a pick.
    previews.report({ PagePreviews::Issue::Kind::Error, "Uncaught Error: boom", std::nullopt }, card);
    previews.setReach(PagePreviews::Reach::Loaded, card);
    previews.startPointing(card);
    previews.pick({ "h1", "h1", "The tide is in", "<h1>" }, card);
    // Mine must repaint. One more event pass lets any paint queued for theirs arrive before that
    // count is read.
    ASSERT_TRUE(test::waitFor([&] { return minePainted.paints > 0; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(theirsPainted.paints, 0);
    EXPECT_EQ(mine->area()->bar(), Bar::Ask);
    EXPECT_TRUE(mine->header()->scopeButton()->isOn());
    // Their pane keeps no bar and an unlit scope.
    EXPECT_EQ(theirPane->area()->bar(), Bar::None);
    EXPECT_FALSE(theirPane->header()->scopeButton()->isOn());
}

// The device bar answers the pointer where it paints: the chosen width's capsule lies
// inside that width's hit area, and a click in an area chooses its width.
TEST_F(PaneStateTest, TheDeviceBarsHitAreasAreWhereItPaintsItsWidths)
{
    // With a server and a command, the bar also shows its stop control.
    PagePreviewPane::Services services;
    services.previews = &previews;
    services.server = [](const QString&) { return std::optional<QUrl>(QUrl("http://localhost:5173/")); };
    services.serverCommand = [](const QString&) { return std::optional<QString>("npm run dev"); };
    PagePreviewPane::Setup s = setup(QUrl("http://localhost:5173/"));
    s.devices = true;
    s.height = 200;
    // The backdrop is the card's paper, so any pixel that differs from it is ink the bar painted.
    s.backdrop = s.theme.card;
    // At scale 0.9 the pane height shrinks by the same factor; at both scales the hit areas must
    // match the paint.
    for (const qreal scale : { 1.0, 0.9 }) {
        PagePreviewPane pane(services, s);
        pane.setScale(scale);
        pane.resize(900, int(PagePreviewPane::heightFor(s) * scale));
        pane.show();
        PaneDeviceBar& bar = *pane.deviceBar();
        for (const PageDevice::Kind kind : PageDevice::all()) {
            const QRectF area = bar.area(kind);
            // Clicking each area's centre must choose that width, whose capsule is then painted.
            QTest::mouseClick(&bar, Qt::LeftButton, {}, area.center().toPoint());
            ASSERT_EQ(pane.device(), kind) << PageDevice::word(kind).toStdString();
            const QImage shown = pane.grab().toImage();
            // Reads the grabbed pane's pixel at x, in bar coordinates, on the area's middle row.
            const auto at = [&](qreal x) {
                return shown.pixelColor(bar.mapTo(&pane, QPointF(x, area.center().y())).toPoint());
            };
            const QColor paper = s.theme.card;
            // Inside the area's rounded end, past the symbol's padding: the capsule.
            EXPECT_NE(at(area.left() + 5 * scale), paper) << scale << PageDevice::word(kind).toStdString();
            // Just outside the area on both sides: the paper.
            EXPECT_EQ(at(area.left() - 2), paper) << scale << PageDevice::word(kind).toStdString();
            EXPECT_EQ(at(area.right() + 2), paper) << scale << PageDevice::word(kind).toStdString();
        }
        // "Stop" is painted inside its hit area, clear of the widths.
        const QRectF stop = bar.layout().stop;
        ASSERT_FALSE(stop.isEmpty());
        EXPECT_GT(stop.left(), bar.area(PageDevice::all().last()).right());
        const QImage shown = pane.grab().toImage();
        int inked = 0;
        // Counts the pixels along stop's middle row that differ from the paper; at least one means
        // something is drawn there.
        for (int x = int(stop.left()); x < int(stop.right()); ++x)
            inked += shown.pixelColor(bar.mapTo(&pane, QPointF(x, stop.center().y())).toPoint())
                != s.theme.card;
        EXPECT_GT(inked, 0) << scale;
    }
}

// A pane showing a real page of one colour.
class PanePixelsTest : public PaneStateTest {
protected:
    // Writes index.html into a fresh folder with no margin and a teal background, so every pixel
    // of the page is rgb(42,157,143). The folder path goes through canonicalFilePath, which
    // resolves links.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        folder = QFileInfo(dir.path()).canonicalFilePath();
        QFile page(QDir(folder).filePath("index.html"));
        ASSERT_TRUE(page.open(QIODevice::WriteOnly));
        page.write("<!doctype html><html><body style=\"margin:0;background:rgb(42,157,143)\"></body></html>");
    }

    // Shows the page at a width and waits until its colour fills the middle of the page.
    QImage shown(const DeckTheme& theme, PageDevice::Kind device)
    {
        // The page is a local file of the folder, shown at zoom 0.8 in the given theme, with the
        // card's paper as backdrop.
        PagePreviewPane::Setup s = setup(QUrl::fromLocalFile(QDir(folder).filePath("index.html")));
        s.folder = folder;
        s.theme = theme;
        s.devices = true;
        s.height = 220;
        s.zoom = 0.8;
        s.backdrop = theme.card;
        PagePreviewPane::Services services;
        services.runner = &runner;
        services.snapshots = snapshots;
        services.previews = &previews;
        pane = std::make_unique<PagePreviewPane>(services, s);
        pane->resize(900, int(PagePreviewPane::heightFor(s)));
        pane->setDevice(device);
        pane->show();
        // Waits up to 30 s for Loaded; a card not yet in reach() counts as Loading.
        EXPECT_TRUE(test::waitFor(
            [this] {
                return previews.reach().value(card, PagePreviews::Reach::Loading)
                    == PagePreviews::Reach::Loaded;
            },
            30000));
        QImage image;
        // The page's centre, in pane coordinates. The pane is grabbed again and again, for up to
        // 15 s, until that pixel is teal, so the image returned shows the painted page.
        const QPoint middle = pageRectOf(*pane).center();
        EXPECT_TRUE(test::waitFor(
            [&] {
                image = pane->grab().toImage();
                return image.pixelColor(middle) == teal;
            },
            15000));
        return image;
    }

    // Colours within 3 on every channel match: (42,157,143) and (45,154,143) are near, while
    // (42,157,147) is not.
    static bool near(const QColor& a, const QColor& b)
    {
        return std::abs(a.red() - b.red()) <= 3 && std::abs(a.green() - b.green()) <= 3
            && std::abs(a.blue() - b.blue()) <= 3;
    }

    QTemporaryDir dir;
    QString folder;
    ThreadPoolRunner runner { 2 };
    QTemporaryDir storeRoot;
    // Snapshots are stored under a temporary root of their own, apart from the page folder.
    std::shared_ptr<const Snapshots> snapshots
        = std::make_shared<Snapshots>(storeRoot.filePath(QStringLiteral("Snapshots")));
    // Kept by the fixture so that a test can read the last shown pane's page rectangle.
    std::unique_ptr<PagePreviewPane> pane;
    const QColor teal { 42, 157, 143 };
};

TEST_F(PanePixelsTest, TheLivePageFillsItsPlaceInLightAndDarkThemes)
{
    // Runs once in the light Paper theme and once in the dark Midnight theme.
    for (const DeckTheme& theme :
        { DeckTheme::make(ThemeID::Paper, false), DeckTheme::make(ThemeID::Midnight, true) }) {
        const QImage fit = shown(theme, PageDevice::Kind::Fit);
        const QRect page = pageRectOf(*pane);
        const QRectF area = pageAreaOf(*pane);
        // At Fit the page fills its rectangle: teal 12 px in from the left edge and from the
        // bottom-right corner.
        EXPECT_EQ(fit.pixelColor(page.left() + 12, page.center().y()), teal) << theme.isDark;
        EXPECT_EQ(fit.pixelColor(page.right() - 12, page.bottom() - 12), teal) << theme.isDark;
        // Above the page area: the card's paper under the header, no page.
        EXPECT_TRUE(near(fit.pixelColor(int(area.center().x()), int(area.top()) - 3), theme.card))
            << theme.isDark;

        const QImage phone = shown(theme, PageDevice::Kind::Phone);
        const QRect narrow = pageRectOf(*pane);
        // A phone page is 390 px wide in the 900 px pane.
        EXPECT_EQ(narrow.width(), 390);
        EXPECT_EQ(phone.pixelColor(narrow.center()), teal);
        // Beside the phone's page, the tint of the theme's ink over its paper.
        const QColor side = phone.pixelColor(int(area.left()) + 40, int(area.center().y()));
        EXPECT_NE(side, teal);
        EXPECT_NE(side, QColor(Qt::white));
        // The tint is dark in the dark theme and light in the light one, split at lightness 128.
        EXPECT_EQ(side.lightness() < 128, theme.isDark) << side.name().toStdString();
        // Both images are saved as specimens in QH_SPECIMEN_DIR, which is created if missing.
        QDir().mkpath(QStringLiteral(QH_SPECIMEN_DIR));
        fit.save(
            QStringLiteral(QH_SPECIMEN_DIR "/page-pane-fit-%1.png").arg(theme.isDark ? "dark" : "light"));
        phone.save(
            QStringLiteral(QH_SPECIMEN_DIR "/page-pane-phone-%1.png").arg(theme.isDark ? "dark" : "light"));
    }
}

} // namespace
} // namespace qh
