#include "Export/FileReveal.h"
#include "Support/ThreadGuard.h"

#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <future>

namespace qh {
namespace {

// Records the guard's reports while it lives.
struct GuardReports {
    QStringList calls;
    GuardReports()
    {
        ThreadGuard::setViolationHook([this](const char* what) { calls.append(QString::fromUtf8(what)); });
    }
    ~GuardReports() { ThreadGuard::setViolationHook({}); }
};

TEST(FileReveal, OnlyAnExistingDirectoryIsAFolderToShow)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("run.sh");
    QFile made(file);
    ASSERT_TRUE(made.open(QIODevice::WriteOnly));
    made.close();
    const QString link = dir.filePath("link");
    ASSERT_TRUE(QFile::link(dir.path(), link));
    const auto at = [](const QString& path) {
        return std::async(std::launch::async, [path] { return FileReveal::folderAt(path); }).get();
    };
    const QString canonical = QFileInfo(dir.path()).canonicalFilePath();
    EXPECT_EQ(at(dir.path()), canonical);
    EXPECT_EQ(at(link), canonical) << "a link is shown as the folder it leads to";
    EXPECT_EQ(at(file), std::nullopt) << "a file could run";
    EXPECT_EQ(at(dir.filePath("gone")), std::nullopt);
    EXPECT_EQ(at(QStringLiteral("  ")), std::nullopt);
}

// Nothing that is no folder reaches the file manager or the opener, and the GUI thread
// never looks at the disk for it: the worker does, and the answer comes back.
TEST(FileReveal, TheDiskIsLookedAtOnAWorkerAndNothingButAFolderIsShown)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("run.sh");
    QFile made(file);
    ASSERT_TRUE(made.open(QIODevice::WriteOnly));
    made.close();

    GuardReports guard;
    QList<bool> shown;
    for (const QString& path : { QString(), dir.filePath("gone"), file })
        FileReveal::showFolder(path, [&shown](bool was) { shown.append(was); });
    QList<bool> found;
    QObject context;
    FileReveal::checkFolder(dir.path(), &context, [&found](bool isFolder) { found.append(isFolder); });
    FileReveal::checkFolder(file, &context, [&found](bool isFolder) { found.append(isFolder); });
    EXPECT_TRUE(shown.isEmpty() && found.isEmpty()) << "answers come back through the event loop";
    ASSERT_TRUE(test::waitFor([&] { return shown.size() == 3 && found.size() == 2; }));
    EXPECT_EQ(shown, (QList<bool> { false, false, false }));
    EXPECT_EQ(found.count(true), 1);
    EXPECT_TRUE(guard.calls.isEmpty()) << guard.calls.join(", ").toStdString();

    // Looking on the GUI thread itself is what the guard stops.
    (void)FileReveal::folderAt(dir.path());
    EXPECT_EQ(guard.calls, QStringList { "FileReveal::folderAt" });
}

} // namespace
} // namespace qh
