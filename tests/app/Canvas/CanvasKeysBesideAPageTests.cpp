#include "BuildMode/Snapshots.h"
#include "Canvas/CanvasEventFilter.h"
#include "Canvas/CanvasInput.h"
#include "Pages/CanvasWebView.h"
#include "Pages/PageWebView.h"
#include "Support/ThreadPoolRunner.h"

#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEngineScript>

namespace qh {
namespace {

// The table as the event filter reaches it: every letter is a card key, and the keys
// it performed are written down.
struct LetterTable final : CanvasInput {
    CanvasKeyMap::Decision decideKey(const KeyPress& press) const override
    {
        CanvasKeyMap::Decision decision;
        decision.row = CanvasKeyMap::Row::KeepTarget;
        decision.consumed
            = !(press.modifiers & Qt::ControlModifier) && press.key >= Qt::Key_A && press.key <= Qt::Key_Z;
        last = press.text;
        return decision;
    }
    void holdOption(bool) override { }
    bool performKey(const CanvasKeyMap::Decision&) override
    {
        performed.append(last);
        return true;
    }
    bool handleWheel(const CanvasPointer::Wheel&, QPointF) override { return false; }
    bool handlePinch(double, bool, QPointF) override { return false; }
    bool handleSmartZoom(QPointF) override { return false; }

    mutable QString last;
    QStringList performed;
};

// The keys handed to widgets around a page, seen before anyone else sees them. The
// receivers include the web engine's own Qt Quick items, whose types the sanitizer can't
// check, so a receiver is looked up among the widgets by address before it is touched.
struct KeysHanded final : QObject {
    explicit KeysHanded(const QWidget* page)
        : page(page)
    {
        qApp->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const QWidgetList widgets = QApplication::allWidgets();
        const auto widget = std::find_if(
            widgets.cbegin(), widgets.cend(), [watched](const QWidget* w) { return w == watched; });
        if (widget != widgets.cend() && *widget != page && !page->isAncestorOf(*widget))
            keys.append(static_cast<QKeyEvent*>(event)->text());
        return false;
    }
    const QWidget* page;
    QStringList keys;
};

// A window with the table and a live page laid on it, and a window shortcut, Ctrl+F.
class CanvasKeysBesideAPage : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QFile file(dir.filePath(QStringLiteral("index.html")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(R"(<!doctype html><title>Keys</title><body style="margin:0;height:400px">
<script>window.keys = ''; document.addEventListener('keydown', e => window.keys += e.key);</script>)");
        file.close();
        window.resize(900, 600);
        table->setGeometry(0, 0, 900, 600);
        table->setFocusPolicy(Qt::ClickFocus);
        page->setGeometry(100, 100, 500, 400);
        find->setShortcut(QKeySequence(QStringLiteral("Ctrl+F")));
        find->setShortcutContext(Qt::ApplicationShortcut);
        window.addAction(find);
        QObject::connect(find, &QAction::triggered, [this] { ++searches; });
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        bool loaded = false;
        QObject::connect(page, &PageWebView::reached,
            [&loaded](PageWebView::Reach reach) { loaded = loaded || reach == PageWebView::Reach::Loaded; });
        page->showPage(QUrl::fromLocalFile(dir.filePath(QStringLiteral("index.html"))),
            QFileInfo(dir.path()).canonicalFilePath(), std::nullopt, 1);
        ASSERT_TRUE(test::waitFor([&loaded] { return loaded; }, 30000));
        page->setEngaged(true);
    }

    QString pageKeys()
    {
        std::optional<QVariant> value;
        page->page().runJavaScript(
            "window.keys", QWebEngineScript::MainWorld, [&value](const QVariant& v) { value = v; });
        EXPECT_TRUE(test::waitFor([&value] { return value.has_value(); }, 10000));
        return value.value_or(QVariant()).toString();
    }

    void clickIntoThePage()
    {
        QWidget* input = page->view().focusProxy();
        ASSERT_TRUE(input);
        QTest::mouseClick(input, Qt::LeftButton, {}, QPoint(200, 200));
    }

    QTemporaryDir dir;
    QTemporaryDir storeRoot;
    ThreadPoolRunner runner { 2 };
    QWidget window;
    QWidget* table = new QWidget(&window);
    PageWebView* page = new PageWebView(
        runner, std::make_shared<Snapshots>(storeRoot.filePath(QStringLiteral("Snapshots"))), table);
    QAction* find = new QAction(&window);
    LetterTable input;
    CanvasEventFilter filter { table, input };
    int searches = 0;
};

// The page never takes the keyboard by itself: Tab and the window coming back to the
// front leave it with the table, whose keys work and whose window's shortcut works.
TEST_F(CanvasKeysBesideAPage, TheKeyboardStaysWithTheTableUntilThePersonClicksIntoThePage)
{
    table->setFocus();
    QTest::keyClick(table, Qt::Key_Tab);
    EXPECT_FALSE(page->view().holdsKeyboard()) << "Tab passes the page by";
    table->clearFocus();
    QApplication::setActiveWindow(nullptr);
    QApplication::setActiveWindow(&window);
    EXPECT_FALSE(page->view().holdsKeyboard()) << "the window comes back without the page taking the keys";

    table->setFocus();
    QTest::keyClick(table, Qt::Key_K);
    QTest::keyClick(table, Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(input.performed, QStringList({ "k" }));
    EXPECT_EQ(searches, 1);
}

// Clicked into, the page holds the keyboard: what it types is the page's, even the keys
// it hands back to the widget around it, never a card's; the window's shortcut still
// works. Disengaged, the page gives the keys back to the table.
TEST_F(CanvasKeysBesideAPage, APageClickedIntoTakesTheLettersAndLeavesTheWindowsShortcuts)
{
    clickIntoThePage();
    ASSERT_TRUE(test::waitFor([this] { return page->view().holdsKeyboard(); }));
    KeysHanded handedBack(&page->view());
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus, Qt::Key_Q, Qt::NoModifier);
    QTest::keyClick(focus, Qt::Key_U, Qt::NoModifier);
    ASSERT_TRUE(test::waitFor([this] { return pageKeys() == "qu"; }, 10000));
    // The page hands the keys it didn't use to the widget around it.
    ASSERT_TRUE(test::waitFor([&handedBack] { return handedBack.keys.size() >= 2; }, 10000));
    EXPECT_TRUE(input.performed.isEmpty()) << input.performed.join(u',').toStdString();

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(searches, 1);

    page->setEngaged(false);
    EXPECT_FALSE(page->view().holdsKeyboard());
    EXPECT_EQ(QApplication::focusWidget(), table);
    QTest::keyClick(table, Qt::Key_K);
    EXPECT_EQ(input.performed, QStringList({ "k" }));
}

} // namespace
} // namespace qh
