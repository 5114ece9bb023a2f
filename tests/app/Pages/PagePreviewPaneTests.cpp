#include "BuildMode/Snapshots.h"
#include "Design/Theme/DeckTheme.h"
#include "Pages/AskBar.h"
#include "Pages/IssueBar.h"
#include "Pages/PagePreviewPane.h"
#include "Pages/PageWebView.h"
#include "Pages/PaneButton.h"
#include "Support/ThreadPoolRunner.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

namespace qh {
namespace {

using Bar = PagePreviewPane::Bar;

TEST(PagePreviewPaneTest, TheHeaderNamesThePageByFileOrHostAndPort)
{
    struct Case {
        QUrl url;
        bool running;
        bool versionShown;
        QString heading;
    };
    const Case cases[] = {
        { QUrl("http://localhost:5173/"), false, false, "LOCALHOST:5173" },
        { QUrl("http://localhost:5173/app/"), true, false, "LIVE \u00B7 LOCALHOST:5173" },
        { QUrl("https://example.com/docs"), false, false, "EXAMPLE.COM" },
        { QUrl::fromLocalFile("/tmp/site/index.html"), false, false, "INDEX.HTML" },
        { QUrl::fromLocalFile("/tmp/site/index.html"), false, true, "THEN \u00B7 INDEX.HTML" },
        { QUrl::fromLocalFile("/tmp/site/index.html"), true, true, "LIVE \u00B7 INDEX.HTML" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(
            PagePreviewPane::heading(PagePreviewPane::label(c.url), c.running, c.versionShown), c.heading)
            << c.url.toString().toStdString();
    EXPECT_EQ(PagePreviewPane::missingText("index.html"), "index.html isn't in the folder right now");
}

TEST(PagePreviewPaneTest, TheIssueBarCountsEveryProblemAndListsTheFirstFive)
{
    EXPECT_EQ(IssueBar::countText(1), "1 problem on the page");
    EXPECT_EQ(IssueBar::countText(2), "2 problems on the page");
    EXPECT_EQ(IssueBar::countText(7), "7 problems on the page");
    PagePreviews::Issue withSource { PagePreviews::Issue::Kind::Error, "Uncaught Error: boom", "app.js:4" };
    PagePreviews::Issue without { PagePreviews::Issue::Kind::Missing, "Couldn\u2019t load logo.png",
        std::nullopt };
    EXPECT_EQ(IssueBar::line(withSource), "Uncaught Error: boom (app.js:4)");
    EXPECT_EQ(IssueBar::line(without), "Couldn\u2019t load logo.png");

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
    seven.resize(5);
    bar.setIssues(seven);
    EXPECT_EQ(bar.heightFor(360), open); // five rows, whatever the count
}

// Return in the request line sends once and reaches nothing behind the bar, where the
// table would open its focused card.
TEST(AskBarTest, ReturnSendsOnceAndGoesNoFurther)
{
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
    auto* bar = new AskBar(&table);
    bar->resize(360, 60);
    bar->setPicked(PagePreviews::Element { "body > h1", "h1", "The tide is in", "<h1>" });
    bar->setRequest(QStringLiteral("Make the heading larger"));
    int sent = 0;
    QObject::connect(bar, &AskBar::sendPressed, bar, [&sent] { ++sent; });
    for (const Qt::Key key : { Qt::Key_Return, Qt::Key_Enter })
        QTest::keyClick(bar->field(), key);
    EXPECT_EQ(sent, 2);
    EXPECT_EQ(table.keys, 0);
}

// A pane without a web view (no runner) over a card's page state.
class PaneStateTest : public ::testing::Test {
protected:
    std::unique_ptr<PagePreviewPane> make(PagePreviewPane::Setup setup, TaskRunner* runner = nullptr)
    {
        PagePreviewPane::Services services;
        services.runner = runner;
        services.previews = &previews;
        auto pane = std::make_unique<PagePreviewPane>(services, std::move(setup));
        pane->resize(420, 260);
        return pane;
    }

    PagePreviewPane::Setup setup(const QUrl& url)
    {
        PagePreviewPane::Setup s;
        s.cardID = card;
        s.url = url;
        s.folder = QStringLiteral("/tmp/site");
        s.theme = DeckTheme::make(ThemeID::Paper, false);
        s.expandable = true;
        s.onAction = [this](const BuildAction& action) {
            actions.append(action);
            pointingWhenActed.append(previews.pointing().contains(card));
        };
        return s;
    }

    PagePreviews previews;
    QUuid card = QUuid::createUuid();
    QList<BuildAction> actions;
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
        pane->show();
        EXPECT_EQ(pane->bar(), c.bar) << c.name;
        EXPECT_EQ(pane->serverSlotShown(), c.serverSlot) << c.name;
        EXPECT_EQ(pane->issueBar()->isVisible(), c.bar == Bar::Issues) << c.name;
        EXPECT_EQ(pane->askBar()->isVisible(), c.bar == Bar::Ask) << c.name;
        EXPECT_EQ(pane->issueBar()->fixOffered(), !c.running) << c.name;
    }
}

TEST_F(PaneStateTest, TheHeaderOffersControlsOnlyToAnInteractiveCardAndHidingEndsPointingFirst)
{
    PagePreviewPane::Setup still = setup(QUrl::fromLocalFile("/tmp/site/index.html"));
    still.onAction = nullptr;
    still.version = QStringLiteral("abc123");
    const auto quiet = make(still);
    EXPECT_NE(quiet->versionButton(), nullptr);
    EXPECT_EQ(quiet->scopeButton(), nullptr);
    EXPECT_EQ(quiet->reloadButton(), nullptr);
    EXPECT_EQ(quiet->expandButton(), nullptr);
    EXPECT_EQ(quiet->hideButton(), nullptr);
    EXPECT_TRUE(quiet->versionShown());
    EXPECT_EQ(quiet->heading(), "THEN \u00B7 INDEX.HTML");
    // The toggle shows the folder as it is now, unlit.
    EXPECT_TRUE(quiet->versionButton()->isOn());
    quiet->versionButton()->click();
    EXPECT_FALSE(quiet->versionShown());
    EXPECT_FALSE(quiet->versionButton()->isOn());
    EXPECT_EQ(quiet->versionButton()->help(), "Show the page as this run left it");
    EXPECT_EQ(quiet->heading(), "INDEX.HTML");

    PagePreviewPane::Setup web = setup(QUrl("http://localhost:5173/"));
    web.version = QStringLiteral("abc123"); // a web page has no version toggle
    const auto pane = make(web);
    pane->show();
    EXPECT_EQ(pane->versionButton(), nullptr);
    ASSERT_NE(pane->scopeButton(), nullptr);
    ASSERT_NE(pane->expandButton(), nullptr);
    ASSERT_NE(pane->hideButton(), nullptr);
    EXPECT_EQ(pane->scopeButton()->help(), "Point at something on the page and say what to change");
    pane->scopeButton()->click();
    EXPECT_TRUE(previews.pointing().contains(card));
    EXPECT_TRUE(pane->scopeButton()->isOn());
    EXPECT_EQ(pane->scopeButton()->help(), "Stop pointing");
    pane->expandButton()->click();
    pane->hideButton()->click();
    ASSERT_EQ(actions.size(), 2);
    EXPECT_EQ(actions.at(0).command, CommandID::Open);
    EXPECT_EQ(actions.at(1).command, CommandID::ToggleBuildPreview);
    EXPECT_FALSE(pointingWhenActed.at(1));
    EXPECT_FALSE(pane->scopeButton()->isOn());

    PagePreviewPane::Setup small = web;
    small.expandable = false;
    EXPECT_EQ(make(small)->expandButton(), nullptr);
}

TEST_F(PaneStateTest, ARequestIsSentTrimmedOnlyWithAPickAndClearedAfter)
{
    const auto pane = make(setup(QUrl::fromLocalFile("/tmp/site/index.html")));
    pane->show();
    previews.startPointing(card);
    AskBar& bar = *pane->askBar();
    ASSERT_TRUE(bar.isVisible());
    EXPECT_FALSE(bar.field()->isVisible()); // "Click what you want changed" until a pick
    bar.setRequest("make it blue");
    Q_EMIT bar.sendPressed();
    EXPECT_TRUE(actions.isEmpty()); // nothing picked
    EXPECT_EQ(bar.request(), "make it blue");

    previews.pick({ "#cta > h1", "h1", "Welcome to the tide tables", "<h1>Welcome" }, card);
    EXPECT_TRUE(bar.field()->isVisible());
    bar.setRequest("   ");
    EXPECT_FALSE(bar.canSend());
    Q_EMIT bar.sendPressed();
    EXPECT_TRUE(actions.isEmpty());
    EXPECT_EQ(bar.request(), "   ");

    bar.setRequest("  Make the heading larger\t");
    EXPECT_TRUE(bar.canSend());
    QTest::keyClick(bar.field(), Qt::Key_Return);
    ASSERT_EQ(actions.size(), 1);
    EXPECT_EQ(actions.front(), (BuildAction { CommandID::AskAboutPage, "Make the heading larger" }));
    EXPECT_EQ(bar.request(), "");
    EXPECT_TRUE(previews.pointing().contains(card)); // the session ends it once it acts

    bar.setRequest("later");
    QTest::keyClick(bar.field(), Qt::Key_Escape);
    EXPECT_FALSE(previews.pointing().contains(card));
    EXPECT_FALSE(previews.picked().contains(card));
    EXPECT_EQ(bar.request(), "");
}

TEST_F(PaneStateTest, OnlyItsOwnFolderWrittenExactlyReloadsThePageAsItIsNow)
{
    PagePreviewPane::Setup s = setup(QUrl::fromLocalFile("/tmp/site/index.html"));
    const auto pane = make(s);
    pane->folderChanged("/tmp/site");
    EXPECT_EQ(pane->reloads(), 1);
    pane->folderChanged("/tmp/site/");
    pane->folderChanged("/tmp/other");
    EXPECT_EQ(pane->reloads(), 1);
    s.version = QStringLiteral("abc123");
    pane->setSetup(s);
    pane->folderChanged("/tmp/site"); // the run's version doesn't change
    EXPECT_EQ(pane->reloads(), 1);
    pane->reloadButton()->click();
    EXPECT_EQ(pane->reloads(), 2);
}

TEST_F(PaneStateTest, AWidthIsCentredInThePaneWithTheTintLeftOnBothSides)
{
    PagePreviewPane::Setup s = setup(QUrl("http://localhost:5173/"));
    s.devices = true;
    s.engaged = true;
    s.height = 400;
    const auto pane = make(s);
    pane->resize(1502, int(PagePreviewPane::heightFor(s)));
    pane->show();
    EXPECT_EQ(pane->pageRect().width(), 1500);
    QTest::mouseClick(
        pane.get(), Qt::LeftButton, {}, pane->deviceArea(PageDevice::Kind::Desktop).center().toPoint());
    EXPECT_EQ(pane->device(), PageDevice::Kind::Desktop);
    EXPECT_EQ(pane->reloads(), 0); // a width never reloads
    const QRect page = pane->pageRect();
    EXPECT_EQ(page.width(), 1280);
    EXPECT_NEAR(page.center().x(), pane->width() / 2.0, 1.0);
    pane->setDevice(PageDevice::Kind::Phone);
    EXPECT_EQ(pane->pageRect().width(), 390);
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
        services.server = [](const QString&) { return std::optional<QUrl>(QUrl("http://localhost:5173/")); };
        services.serverCommand = [command = c.command](const QString&) { return command; };
        services.stopServer = [&stopped](const QString& folder) { stopped.append(folder); };
        PagePreviewPane::Setup s = setup(c.url);
        s.devices = c.devices;
        s.height = 300;
        PagePreviewPane pane(services, s);
        pane.resize(900, int(PagePreviewPane::heightFor(s)));
        pane.show();
        EXPECT_EQ(pane.serverBarShown(), c.bar) << c.name;
        if (!c.bar) {
            EXPECT_TRUE(pane.stopArea().isEmpty()) << c.name;
            continue;
        }
        EXPECT_EQ(pane.serverCommand(), c.shown) << c.name;
        const QRectF stop = pane.stopArea();
        EXPECT_GT(stop.left(), pane.deviceArea(PageDevice::Kind::Desktop).right()) << c.name;
        EXPECT_LE(stop.right(), pane.width()) << c.name;
        QTest::mouseClick(&pane, Qt::LeftButton, {}, stop.center().toPoint());
        EXPECT_EQ(stopped, QStringList { QStringLiteral("/tmp/site") }) << c.name;
        EXPECT_EQ(pane.device(), PageDevice::Kind::Fit) << c.name; // not taken for a width
    }
}

TEST_F(PaneStateTest, TheWorkingDotMovesWhileTheRunWorksUnlessMotionIsReduced)
{
    bool reduced = false;
    PagePreviewPane::Services services;
    services.previews = &previews;
    services.reduceMotion = [&reduced] { return reduced; };
    PagePreviewPane::Setup s = setup(QUrl::fromLocalFile("/tmp/site/index.html"));
    s.running = true;
    PagePreviewPane pane(services, s);
    pane.resize(420, 260);
    pane.show();
    EXPECT_TRUE(pane.animating());
    // The ring is drawn at different sizes a moment apart.
    const QRect mark(0, 8, 24, 24);
    const QImage first = pane.grab(mark).toImage();
    QImage later = first;
    for (int i = 0; i < 40 && later == first; ++i) {
        QTest::qWait(30);
        later = pane.grab(mark).toImage();
    }
    EXPECT_NE(later, first);
    reduced = true;
    EXPECT_FALSE(pane.animating());
    reduced = false;
    s.running = false;
    pane.setSetup(s);
    EXPECT_FALSE(pane.animating()); // an ended run has no working dot
}

// A pane showing a real page of one colour.
class PanePixelsTest : public PaneStateTest {
protected:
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
        EXPECT_TRUE(test::waitFor(
            [this] {
                return previews.reach().value(card, PagePreviews::Reach::Loading)
                    == PagePreviews::Reach::Loaded;
            },
            30000));
        QImage image;
        const QPoint middle = pane->pageRect().center();
        EXPECT_TRUE(test::waitFor(
            [&] {
                image = pane->grab().toImage();
                return image.pixelColor(middle) == teal;
            },
            15000));
        return image;
    }

    static bool near(const QColor& a, const QColor& b)
    {
        return std::abs(a.red() - b.red()) <= 3 && std::abs(a.green() - b.green()) <= 3
            && std::abs(a.blue() - b.blue()) <= 3;
    }

    QTemporaryDir dir;
    QString folder;
    ThreadPoolRunner runner { 2 };
    QTemporaryDir storeRoot;
    std::shared_ptr<const Snapshots> snapshots
        = std::make_shared<Snapshots>(storeRoot.filePath(QStringLiteral("Snapshots")));
    std::unique_ptr<PagePreviewPane> pane;
    const QColor teal { 42, 157, 143 };
};

TEST_F(PanePixelsTest, TheLivePageFillsItsPlaceInLightAndDarkThemes)
{
    for (const DeckTheme& theme :
        { DeckTheme::make(ThemeID::Paper, false), DeckTheme::make(ThemeID::Midnight, true) }) {
        const QImage fit = shown(theme, PageDevice::Kind::Fit);
        const QRect page = pane->pageRect();
        const QRectF area = pane->pageArea();
        EXPECT_EQ(fit.pixelColor(page.left() + 12, page.center().y()), teal) << theme.isDark;
        EXPECT_EQ(fit.pixelColor(page.right() - 12, page.bottom() - 12), teal) << theme.isDark;
        // Above the page area: the card's paper under the header, no page.
        EXPECT_TRUE(near(fit.pixelColor(int(area.center().x()), int(area.top()) - 3), theme.card))
            << theme.isDark;

        const QImage phone = shown(theme, PageDevice::Kind::Phone);
        const QRect narrow = pane->pageRect();
        EXPECT_EQ(narrow.width(), 390);
        EXPECT_EQ(phone.pixelColor(narrow.center()), teal);
        // Beside the phone's page, the tint of the theme's ink over its paper.
        const QColor side = phone.pixelColor(int(area.left()) + 40, int(area.center().y()));
        EXPECT_NE(side, teal);
        EXPECT_NE(side, QColor(Qt::white));
        EXPECT_EQ(side.lightness() < 128, theme.isDark) << side.name().toStdString();
        QDir().mkpath(QStringLiteral(QH_SPECIMEN_DIR));
        fit.save(
            QStringLiteral(QH_SPECIMEN_DIR "/page-pane-fit-%1.png").arg(theme.isDark ? "dark" : "light"));
        phone.save(
            QStringLiteral(QH_SPECIMEN_DIR "/page-pane-phone-%1.png").arg(theme.isDark ? "dark" : "light"));
    }
}

} // namespace
} // namespace qh
