/*
 * Tests the main window as the program builds it: a RootView over the application model, a
 * MainWindow holding it, and ShellMenus filling the menu bar. The build helper wires the menus'
 * callbacks to fields the tests read: a quit counter and a list of links nothing opened. Each test
 * seeds and starts the app, builds the window, then drives it through menu actions, key presses or
 * session setters. It then checks the root view's content, the actions' enabled and checked
 * states, and the pixels on screen.
 */
#include "App/Preferences.h"
#include "App/SettingsOpener.h"
#include "App/SettingsRouter.h"
#include "Chrome/LibraryProblemView.h"
#include "Composer/RootComposer.h"
#include "Controls/SoftText.h"
#include "Controls/ThoughtField.h"
#include "Desktop/DesktopSettings.h"
#include "Shell/MainWindow.h"
#include "Shell/RootView.h"
#include "Shell/SessionView.h"
#include "Shell/ShellMenus.h"
#include "app/Session/SessionStage.h"

#include "Session/SessionNavigator.h"
#include "app/App/AppTestSupport.h"
#include "app/Shell/PaperProbe.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>

using namespace qh;
using namespace qh::apptest;

namespace {

// The main window on an application model over a temporary library.
class ShellWindowTest : public AppTest {
protected:
    // Each test calls this after start. The menus are parented to the window and fill its menu
    // bar.
    void build()
    {
        root = new RootView(*app, desktop, clock);
        window = std::make_unique<MainWindow>(root);
        menus = new ShellMenus(*app, router, opener,
            { [this] { ++quits; }, [] {}, [] {},
                [this](const QString& title, const QUrl& link) {
                    unopened.append({ title, link });
                },
                [] { return DeckTheme::paperLight(); } },
            window.get());
        menus->populate(*window->menuBar());
    }
    void TearDown() override
    {
        // The window is reset before the base teardown, so it and the menus it parents are gone
        // before the app they were built on.
        window.reset();
        AppTest::TearDown();
    }

    DesktopSettings desktop;
    SettingsRouter router;
    // Declared after the router because it is built over it, and members are initialised in
    // declaration order.
    SettingsOpener opener { router };
    RootView* root = nullptr;
    std::unique_ptr<MainWindow> window;
    ShellMenus* menus = nullptr;
    int quits = 0;
    QList<QPair<QString, QUrl>> unopened;
};

TEST_F(ShellWindowTest, RootShowsTheProblemOrAFreshDeckViewPerProject)
{
    seed({ sessiontest::settledDeck(QStringLiteral("Seeded")) });
    start();
    build();
    ASSERT_EQ(root->content(), RootView::Content::Session);
    // A QPointer becomes null when its widget is deleted, which is how the test sees that the new
    // project replaced the view.
    QPointer<SessionView> first = root->sessionView();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->session(), app->session());

    app->newProject();
    // Allows up to 30 seconds for the new, empty project to become the session.
    ASSERT_TRUE(test::waitFor([&] { return app->session()->project().isEmpty(); }, 30000));
    QCoreApplication::processEvents();
    EXPECT_FALSE(first) << "another project gets a fresh view";
    ASSERT_TRUE(root->sessionView());
    EXPECT_EQ(root->sessionView()->session(), app->session());
}

TEST_F(ShellWindowTest, ALibraryThatCannotOpenShowsTheProblem)
{
    QDir().mkpath(libraryPath()); // a folder where the library file should be
    start();
    build();
    ASSERT_TRUE(app->storeError());
    EXPECT_EQ(root->content(), RootView::Content::Problem);
    EXPECT_FALSE(root->sessionView());
    auto* problem = root->findChild<LibraryProblemView*>();
    ASSERT_TRUE(problem);
    EXPECT_EQ(problem->messageLabel()->text(), *app->storeError());
}

// The window is there before the library has answered; a library that then fails to
// open reaches the problem screen.
TEST_F(ShellWindowTest, TheWindowComesFirstAndALibraryThatFailsLaterShowsTheProblem)
{
    QDir().mkpath(libraryPath());
    // This start leaves the library unanswered when the window is built, as the backdrop content
    // shows; settle then lets the failure arrive.
    start(false, false);
    build();
    EXPECT_EQ(root->content(), RootView::Content::Backdrop);
    EXPECT_FALSE(app->storeError());
    settle();
    ASSERT_TRUE(app->storeError());
    EXPECT_EQ(root->content(), RootView::Content::Problem);
}

TEST_F(ShellWindowTest, TheMainWindowKeepsItsSizesAndAsksBeforeClosing)
{
    start();
    build();
    EXPECT_EQ(window->size(), MainWindow::defaultSize);
    window->show();
    // Asked to shrink to 400 by 300, the central widget still keeps at least the minimum content
    // width.
    window->resize(400, 300);
    EXPECT_GE(window->centralWidget()->width(), MainWindow::minimumContentSize.width());
    QSignalSpy asked(window.get(), &MainWindow::closeRequested);
    // The close is refused: the window emits closeRequested once and stays visible.
    EXPECT_FALSE(window->close());
    EXPECT_EQ(asked.size(), 1);
    EXPECT_TRUE(window->isVisible());
}

// Enabled states follow the deck's own signals, without a menu being opened.
TEST_F(ShellWindowTest, EnabledStatesFollowTheSession)
{
    seed({ sessiontest::settledDeck(QStringLiteral("Seeded")) });
    start();
    build();
    QAction* remove = menus->action(QStringLiteral("deleteSelectedCards"));
    QAction* tidy = menus->action(QStringLiteral("tidyUp"));
    QAction* exporting = menus->action(QStringLiteral("export"));
    QAction* connectCards = menus->action(QStringLiteral("connectSelected"));
    QAction* land = menus->action(QStringLiteral("landThis"));
    ASSERT_TRUE(remove && tidy && exporting && connectCards && land);
    // With nothing selected, delete is off, while tidy and export are on because the seeded deck
    // has cards.
    EXPECT_FALSE(remove->isEnabled());
    EXPECT_TRUE(tidy->isEnabled());
    EXPECT_TRUE(exporting->isEnabled());

    const QList<QUuid> ids = app->session()->project().cards.sortedKeys();
    // Selecting two cards enables delete, connect and land at once, with no menu opened to refresh
    // them.
    SessionStage::view(*app->session()).setSelection({ ids[0], ids[1] });
    EXPECT_TRUE(remove->isEnabled());
    EXPECT_TRUE(connectCards->isEnabled());
    EXPECT_TRUE(land->isEnabled());

    remove->trigger();
    EXPECT_LT(app->session()->project().cards.size(), ids.size());
    EXPECT_TRUE(menus->action(QStringLiteral("undo"))->isEnabled());

    // Once the new, empty project is the session, tidy, export and undo all turn off.
    app->newProject();
    ASSERT_TRUE(test::waitFor([&] { return app->session()->project().isEmpty(); }, 30000));
    EXPECT_FALSE(tidy->isEnabled());
    EXPECT_FALSE(exporting->isEnabled());
    EXPECT_FALSE(menus->action(QStringLiteral("undo"))->isEnabled());
}

TEST_F(ShellWindowTest, ShortcutsFireOnlyWhileTheirCommandIsEnabled)
{
    start();
    build();
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QAction* tidy = menus->action(QStringLiteral("tidyUp"));
    QSignalSpy fired(tidy, &QAction::triggered);
    ASSERT_FALSE(tidy->isEnabled()) << "a new deck has no starting card";
    // The shortcut is sent while tidy is disabled, and the spy shows it never fired; Ctrl+Q then
    // reaches the quit callback.
    QTest::keyClick(window.get(), Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(fired.size(), 0);

    QTest::keyClick(window.get(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(quits, 1);
}

// Deleting every card brings back the composer holding the starting thought; with no edit
// of its own there, Ctrl+Z takes the deck's undo and the cards come back.
TEST_F(ShellWindowTest, CtrlZBringsBackADeckWhoseEveryCardWasDeleted)
{
    seed({ sessiontest::settledDeck(QStringLiteral("Seeded")) });
    start();
    build();
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    ProjectSession& session = *app->session();
    const QList<QUuid> ids = session.project().cards.sortedKeys();
    const QString thought = session.project().root()->title;
    const auto press = [](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_TRUE(focus);
        QTest::keyClick(focus, key, modifiers);
    };
    root->sessionView()->layer(SessionView::Layer::Canvas)->setFocus();
    // Ctrl+A selects every card on the focused canvas, and Delete removes them all.
    press(Qt::Key_A, Qt::ControlModifier);
    press(Qt::Key_Delete);
    ASSERT_TRUE(session.project().cards.isEmpty());
    auto* composer
        = qobject_cast<RootComposer*>(root->sessionView()->layer(SessionView::Layer::RootComposer));
    ASSERT_TRUE(composer && composer->isVisible());
    EXPECT_EQ(composer->field()->toPlainText(), thought) << "the composer holds the starting thought";

    composer->field()->setFocus();
    // Ctrl+Z is pressed with focus in the composer's field, which holds no edit of its own.
    press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(session.project().cards.sortedKeys(), ids) << "the deck's undo, not the composer's";
    EXPECT_FALSE(composer->isVisible());
}

TEST_F(ShellWindowTest, ThePickersSetTheLookAndFollowIt)
{
    start();
    build();
    // Picking the theme stores it in the preferences, checks its menu item and recolours the
    // window.
    menus->action(QStringLiteral("theme-midnight"))->trigger();
    EXPECT_EQ(app->prefs().theme(), "midnight");
    EXPECT_TRUE(menus->action(QStringLiteral("theme-midnight"))->isChecked());
    EXPECT_TRUE(root->theme().isDark) << "the window recolours at once";
    ASSERT_TRUE(root->sessionView());
    auto* composer
        = qobject_cast<RootComposer*>(root->sessionView()->layer(SessionView::Layer::RootComposer));
    ASSERT_TRUE(composer);
    EXPECT_EQ(composer->hintParagraphText()->color(), root->theme().rootStyle().muted)
        << "the composer shown recolours too";
    // A change made directly in the preferences moves the check in the menu too.
    app->prefs().setConnectionStyle(QStringLiteral("thread"));
    EXPECT_TRUE(menus->action(QStringLiteral("connections-thread"))->isChecked());
    EXPECT_EQ(menus->action(QStringLiteral("connections-thread"))->text(), "Thread");
}

TEST_F(ShellWindowTest, SettingsAndAboutOpenTheirTabs)
{
    start();
    build();
    int opened = 0;
    // Counts each time the settings window is asked to open, whichever action asked.
    opener.setAction([&] { ++opened; });
    menus->action(QStringLiteral("about"))->trigger();
    EXPECT_EQ(router.tab(), SettingsTab::About);
    menus->action(QStringLiteral("settings"))->trigger();
    EXPECT_EQ(router.tab(), SettingsTab::About) << "Settings… reopens the tab last shown";
    EXPECT_EQ(opened, 2);
}

// With the splash skipped, the open deck's cards show where its camera puts them.
// Nothing opens links on the offscreen desktop: the person is told which link it was.
TEST_F(ShellWindowTest, HelpLinksThatNothingOpensAreReported)
{
    start();
    build();
    // Both help actions land in the unopened list, each with its title and link.
    menus->action(QStringLiteral("help"))->trigger();
    menus->action(QStringLiteral("contactSupport"))->trigger();
    ASSERT_EQ(unopened.size(), 2);
    EXPECT_EQ(unopened[0].first, "Quillhaven Help");
    EXPECT_EQ(unopened[0].second, QUrl(QStringLiteral("https://quillhaven.app/help")));
    EXPECT_EQ(unopened[1].first, "Contact Support");
    EXPECT_EQ(unopened[1].second.scheme(), "mailto");
}

TEST_F(ShellWindowTest, TheOpenDeckShowsOnceTheSplashIsGone)
{
    // Set before start so the app sees it, and removed once the window shows, so later tests get
    // the splash again.
    qputenv("QUILLHAVEN_NO_SPLASH", "1");
    Project deck = sessiontest::settledDeck(QStringLiteral("Seeded"));
    // The offset and the 0.8 scale mean each probe point lands on screen only through the camera's
    // mapping.
    deck.camera = Camera { 400, 100, 0.8 };
    seed({ deck });
    start();
    build();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QCoreApplication::processEvents();
    qunsetenv("QUILLHAVEN_NO_SPLASH");
    EXPECT_FALSE(root->splash());
    EXPECT_FALSE(app->showSplash());
    ASSERT_TRUE(root->sessionView());
    const QImage shot = root->grab().toImage();
    const ProjectSession& session = *app->session();
    for (const Card& card : session.project().cards) {
        // A world point on the card's paper, mapped through the navigator to the pixel the grab
        // must show as paper.
        const QPoint probe = session.navigator().screenPoint(test::paperProbe(card)).toPoint();
        EXPECT_TRUE(test::looksLikePaper(shot.pixelColor(probe), card, root->theme()))
            << card.title.toStdString() << " at "
            << test::towardPaper(shot.pixelColor(probe), card, root->theme())
            << " of the way from the table's colour to the paper's";
    }
}

// The draft card and the starting-thought editor come and go with the session's fields.
TEST_F(ShellWindowTest, TableEditorsFollowTheSession)
{
    seed({ sessiontest::settledDeck(QStringLiteral("Seeded")) });
    start();
    build();
    ProjectSession& session = *app->session();
    QWidget* canvas = root->sessionView()->layer(SessionView::Layer::Canvas);
    ASSERT_TRUE(canvas);
    // Counts the canvas's child widgets by exact class name, so only that class is counted.
    const auto count = [&](const char* type) {
        int found = 0;
        for (QWidget* child : canvas->findChildren<QWidget*>())
            found += QByteArray(child->metaObject()->className()) == type;
        return found;
    };
    // Starting a draft at a screen point converted to world coordinates makes one draft card view.
    session.beginDraft(session.navigator().worldPoint(QPointF(400, 300)));
    ASSERT_TRUE(session.panels().draft());
    EXPECT_EQ(count("qh::DraftCardView"), 1);
    Draft typed = *session.panels().draft();
    typed.title = QStringLiteral("typing");
    SessionStage::panels(session).setDraft(typed);
    EXPECT_EQ(count("qh::DraftCardView"), 1) << "typing keeps the one card";
    SessionStage::panels(session).setDraft(std::nullopt);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(count("qh::DraftCardView"), 1) << "the card fades away first";
    // Advancing the manual clock 250 ms ends the fade, so the next flush of deferred deletes
    // removes the card.
    clock.advance(std::chrono::milliseconds(250));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(count("qh::DraftCardView"), 0);

    SessionStage::panels(session).setEditingRoot(true);
    EXPECT_EQ(count("qh::RootEditor"), 1);
    SessionStage::panels(session).setEditingRoot(false);
    // The root editor is gone after a single flush, with no fade to wait out.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(count("qh::RootEditor"), 0);
}

TEST_F(ShellWindowTest, TheSourceCommandsReachTheOpenDeck)
{
    seed({ sessiontest::settledDeck(QStringLiteral("Seeded")) });
    start();
    build();
    // Counts the cards whose origin is a source, across the current session's project.
    const auto sourceCount = [&] {
        int count = 0;
        for (const Card& card : app->session()->project().cards)
            count += card.origin == CardOrigin::Source ? 1 : 0;
        return count;
    };
    QAction* add = menus->action(QStringLiteral("addSource"));
    QAction* paste = menus->action(QStringLiteral("pasteAsSource"));
    ASSERT_TRUE(add && paste);
    EXPECT_TRUE(add->isEnabled());
    EXPECT_TRUE(paste->isEnabled());
    EXPECT_EQ(add->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+O")));
    EXPECT_EQ(paste->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+V")));

    QGuiApplication::clipboard()->setText(QStringLiteral(
        "Harbour log\nThe gates close two hours before the storm tide turns, and the pilots keep watch."));
    // Pasting clipboard text that has a title line and a body adds one source straight away.
    paste->trigger();
    EXPECT_EQ(sourceCount(), 1);

    // The fake prompt has no files to return, so the panel counts as cancelled and nothing is
    // added.
    add->trigger();
    EXPECT_EQ(prompts.sourceChoices, 1);
    EXPECT_EQ(sourceCount(), 1) << "cancelling the panel adds nothing";
    QTemporaryDir files;
    QFile file(files.filePath(QStringLiteral("tides.txt")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("The pilots keep a written log of every ship that passes the gates at night.");
    file.close();
    prompts.sourceFiles = { QUrl::fromLocalFile(file.fileName()) };
    add->trigger();
    // A chosen file is read in the background, so the count is polled for up to 5 seconds.
    EXPECT_TRUE(test::waitFor([&] { return sourceCount() == 2; }, 5000));
}

} // namespace
