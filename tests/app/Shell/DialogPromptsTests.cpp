#include "Shell/DialogPrompts.h"

#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QCompleter>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

namespace qh {
namespace {

// The folder panel of a build: a path typed into it shows its completions, and "Build
// Here" clicked then chooses the folder at once; the click is not spent on closing the
// list. The click comes through the window, as the person's does.
TEST(FolderPanel, BuildHereActsOnTheFirstClickWhileCompletionsShow)
{
    QTemporaryDir root;
    ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("alpha/inner")));
    ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("alpine")));
    QWidget window;
    window.resize(900, 700);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    DialogPrompts prompts;
    prompts.setParentWindow(&window);
    std::optional<std::optional<QString>> answer;
    prompts.chooseFolder(QStringLiteral("Choose the folder"), QStringLiteral("Build Here"), root.path(),
        [&answer](const std::optional<QString>& chosen) { answer = chosen; });

    auto* panel = window.findChild<QFileDialog*>();
    ASSERT_TRUE(panel);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel));
    panel->activateWindow();
    auto* field = panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_TRUE(field && field->completer());
    field->setFocus();
    QAbstractItemView* list = field->completer()->popup();
    // The folder is read in the background: typing again once it is shows the list.
    // A whole folder's name, so the panel takes it; its completion still shows.
    QTest::keyClicks(field, QStringLiteral("alpha"));
    for (int tries = 0; tries < 20 && !list->isVisible(); ++tries) {
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, QStringLiteral("a"));
        (void)test::waitFor([list] { return list->isVisible(); }, 500);
    }
    ASSERT_TRUE(list->isVisible()) << "no completions";

    QPushButton* build = nullptr;
    for (QPushButton* button : panel->findChildren<QPushButton*>())
        if (button->text() == u"Build Here")
            build = button;
    ASSERT_TRUE(build && build->isEnabled());
    QWindow* handle = panel->windowHandle();
    const QPoint at = handle->mapFromGlobal(build->mapToGlobal(build->rect().center()));
    QTest::mouseClick(handle, Qt::LeftButton, {}, at);

    ASSERT_TRUE(test::waitFor([&answer] { return answer.has_value(); }, 5000))
        << "the click only closed the list";
    EXPECT_EQ(*answer, QDir(root.path()).filePath(QStringLiteral("alpha")));
}

} // namespace
} // namespace qh
