#include "Shell/ShortcutsWindow.h"

#include <gtest/gtest.h>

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
