#include "App/DealerStore.h"
#include "App/Preferences.h"
#include "App/SettingsRouter.h"
#include "App/SettingsStore.h"
#include "Design/DeckTheme.h"
#include "Shell/SettingsWindow.h"
#include "Shell/ShortcutsWindow.h"
#include "Store/KeychainInMemory.h"

#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace qh;

// The keyboard window names keys the way this desktop writes them.
TEST(ShortcutsWindowTest, RowsNameLinuxKeysInOrder)
{
    const auto& rows = ShortcutsWindow::rows();
    ASSERT_EQ(rows.size(), 33);
    EXPECT_EQ(rows.front().first, "Start typing");
    EXPECT_EQ(rows[19].first, "Ctrl+A · Backspace");
    EXPECT_EQ(rows[29].first, "Ctrl+0 · Ctrl+= · Ctrl+−") << "a minus sign, not a hyphen";
    EXPECT_EQ(rows.back().first, "Esc");
    for (const auto& row : rows) {
        for (const QChar mac : { QChar(0x2318), QChar(0x2325), QChar(0x21E7), QChar(0x232B) })
            EXPECT_FALSE(row.first.contains(mac)) << row.first.toStdString();
        EXPECT_FALSE(row.second.isEmpty());
    }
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
    panes.model.fetchCatalog = [](const CancellationToken&) -> Expected<QList<ModelCatalog::Entry>, QString> {
        return QList<ModelCatalog::Entry> {};
    };
    for (const QKeySequence& keys :
        { QKeySequence(Qt::Key_Escape), QKeySequence(QStringLiteral("Ctrl+W")) }) {
        SCOPED_TRACE(keys.toString().toStdString());
        const std::unique_ptr<QWidget> windows[] = { std::make_unique<ShortcutsWindow>(theme),
            std::make_unique<SettingsWindow>(panes, router, theme) };
        for (const auto& window : windows) {
            window->show();
            window->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
            QTest::keySequence(window.get(), keys);
            EXPECT_FALSE(window->isVisible()) << window->windowTitle().toStdString();
        }
    }
}
