/*
 * Tests for the keyboard-shortcut window and for closing small windows from the keyboard. One test
 * checks the static row table: its size, a few fixed entries, that no key text holds the
 * characters listed as mac, and that every description is filled. Another checks that a list
 * taller than the window scrolls by wheel and by Home, Down, End and PageDown, and that the last
 * row ends up inside the window and visibly painted. A third sends Escape and Ctrl+W to a fresh
 * shortcut window and a fresh settings window and expects both to hide.
 */
#include "App/DealerStore.h"
#include "App/Preferences.h"
#include "App/SettingsRouter.h"
#include "App/SettingsStore.h"
#include "Design/Theme/DeckTheme.h"
#include "Shell/SettingsWindow.h"
#include "Shell/ShortcutsWindow.h"
#include "support/KeychainInMemory.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <memory>

using namespace qh;

// The keyboard window names keys the way this desktop writes them.
TEST(ShortcutsWindowTest, RowsNameLinuxKeysInOrder)
{
    // rows() gives pairs of key text (first) and description (second); the fixed indexes 19 and 29
    // pin those rows, so inserting or reordering a row fails here.
    const auto& rows = ShortcutsWindow::rows();
    ASSERT_EQ(rows.size(), 33);
    EXPECT_EQ(rows.front().first, "Start typing");
    EXPECT_EQ(rows[19].first, "Ctrl+A · Backspace");
    EXPECT_EQ(rows[29].first, "Ctrl+0 · Ctrl+= · Ctrl+−") << "a minus sign, not a hyphen";
    EXPECT_EQ(rows.back().first, "Esc");
    for (const auto& row : rows) {
        // Each of the 33 key texts is checked against every character in this list, so no row
        // shows any of them.
        for (const QChar mac : { QChar(0x2318), QChar(0x2325), QChar(0x21E7), QChar(0x232B) })
            EXPECT_FALSE(row.first.contains(mac)) << row.first.toStdString();
        EXPECT_FALSE(row.second.isEmpty());
    }
}

// A list taller than the window scrolls to its last row by wheel and keys, and that row
// is painted there.
TEST(ShortcutsWindowTest, AListTallerThanTheWindowScrollsToItsLastRow)
{
    const DeckTheme theme = DeckTheme::make(ThemeID::Paper, false);
    ShortcutsWindow window(theme);
    window.show();
    window.activateWindow();
    // The key clicks below go to the focus widget, and the window must be active before that is
    // settled.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QScrollBar* bar = window.scroller()->verticalScrollBar();
    QWidget* list = window.list();
    // The test only means something when the list's natural height at its current width exceeds
    // the window; on a screen tall enough to fit the whole list it stops here instead of passing
    // with nothing to scroll.
    ASSERT_GT(list->heightForWidth(list->width()), window.height()) << "the screen is too tall for this test";
    EXPECT_EQ(list->height(), list->heightForWidth(list->width())) << "the list keeps its whole height";
    ASSERT_GT(bar->maximum(), 0);

    QWidget* viewport = window.scroller()->viewport();
    // The event sits at viewport point (100, 100) with an angle delta of -120 on y, which scrolls
    // down. It is sent straight to the viewport, so the real pointer position plays no part.
    QWheelEvent wheel(QPointF(100, 100), viewport->mapToGlobal(QPointF(100, 100)), {}, QPoint(0, -120),
        Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(viewport, &wheel);
    EXPECT_GT(bar->value(), 0) << "the wheel scrolls";

    // Home to the top, a line down, then End to the bottom.
    QWidget* keys = QApplication::focusWidget() ? QApplication::focusWidget() : &window;
    QTest::keyClick(keys, Qt::Key_Home);
    EXPECT_EQ(bar->value(), 0);
    QTest::keyClick(keys, Qt::Key_Down);
    EXPECT_GT(bar->value(), 0);
    // One Down from the top must land strictly between top and bottom, which shows that Down moves
    // one step and does not jump to the end.
    EXPECT_LT(bar->value(), bar->maximum());
    QTest::keyClick(keys, Qt::Key_End);
    EXPECT_EQ(bar->value(), bar->maximum());
    QTest::keyClick(keys, Qt::Key_Home);
    QTest::keyClick(keys, Qt::Key_PageDown);
    EXPECT_GT(bar->value(), 0) << "a page down";
    QTest::keyClick(keys, Qt::Key_End);

    // At the end the last row (Esc) lies inside the window, its cap painted.
    const ShortcutsWindow::RowFrames last = window.rowFrames().last();
    // rowFrames() are in list coordinates. Translating by the list's offset inside the window
    // gives window coordinates, and that offset includes the scroll, because the list moves inside
    // the viewport.
    const QRect cap = QRectF(last.cap).toAlignedRect().translated(list->mapTo(&window, QPoint(0, 0)));
    EXPECT_TRUE(window.rect().contains(cap)) << cap.y() << " in " << window.height();
    const QImage shot = window.grab().toImage();
    // The background is sampled 4 px from the window's right edge on the cap's centre line, where
    // no row content is drawn.
    const QColor background = shot.pixelColor(window.width() - 4, cap.center().y());
    bool painted = false;
    // Scans the cap's centre line; the first pixel whose lightness differs from the background by
    // more than 30 counts as painted, and the scan stops there.
    for (int x = cap.left(); x <= cap.right() && !painted; ++x)
        painted = std::abs(shot.pixelColor(x, cap.center().y()).lightness() - background.lightness()) > 30;
    EXPECT_TRUE(painted) << "the last cap shows";
}

// The small windows close from the keyboard, as the keyboard window's last row says.
TEST(ShortcutsWindowTest, EscapeAndCtrlWCloseTheSmallWindows)
{
    const DeckTheme theme = DeckTheme::make(ThemeID::Paper, false);
    SettingsRouter router;
    QTemporaryDir dir;
    SettingsStore settings(dir.filePath(QStringLiteral("Settings.json")), {});
    KeychainInMemory keys;
    Preferences prefs(settings, keys);
    DealerStore dealers(dir.filePath(QStringLiteral("Dealers.json")), {});
    SettingsView::Panes panes;
    panes.prefs = &prefs;
    panes.dealers = &dealers;
    // The catalogue fetch returns an empty list at once, whatever token it is given, so the
    // settings window can be built without a model list.
    panes.model.fetchCatalog = [](const CancellationToken&) -> Expected<QList<ModelCatalog::Entry>, QString> {
        return QList<ModelCatalog::Entry> {};
    };
    for (const QKeySequence& keys :
        { QKeySequence(Qt::Key_Escape), QKeySequence(QStringLiteral("Ctrl+W")) }) {
        SCOPED_TRACE(keys.toString().toStdString());
        // Both windows are made anew for each key sequence, since the earlier pass has hidden
        // them; the unique_ptr array deletes them at the end of each pass.
        const std::unique_ptr<QWidget> windows[] = { std::make_unique<ShortcutsWindow>(theme),
            std::make_unique<SettingsWindow>(panes, router, theme) };
        for (const auto& window : windows) {
            window->show();
            window->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
            // The sequence goes to the window widget itself, and the only pass condition is that
            // the window is no longer visible.
            QTest::keySequence(window.get(), keys);
            EXPECT_FALSE(window->isVisible()) << window->windowTitle().toStdString();
        }
    }
}
