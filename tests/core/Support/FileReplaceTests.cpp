/*
 * Checks that FileReplace::write swaps in the new contents as a whole, or refuses with the
 * system's reason and leaves the folder as it was. It also checks that writeInBackground does the
 * write off the caller's thread and hands the outcome to a callback on the application's thread.
 * That callback runs only while the receiver object passed with it still exists.
 */
#include "Support/FileReplace.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QThreadPool>

#include <gtest/gtest.h>

namespace qh {
namespace {

QByteArray contentsOf(const QString& path)
{
    QFile file(path);
    // The "(unreadable)" marker differs from every expected contents, even empty ones, so a
    // missing file fails the comparison instead of matching.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

TEST(FileReplace, ReplacesTheWholeFileOrLeavesWhatWasThere)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("Plan.md");
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        // The old text is longer than the new, so a write that only overwrote the start would
        // leave a tail and fail the check below.
        old.write("an older, longer file that must go entirely");
    }
    ASSERT_TRUE(FileReplace::write(path, "# Café\n"));
    EXPECT_EQ(contentsOf(path), "# Café\n");

    // A folder where the file should go, or a folder that isn't there: the system's
    // reason, and nothing left behind.
    const QString taken = folder.filePath("Taken.md");
    ASSERT_TRUE(QDir().mkdir(taken));
    // Three refusals: a folder already sits at the path, the parent folder is missing, and the
    // parent is the regular file written above.
    for (const QString& refused : { taken, folder.filePath("missing/Plan.md"), path + "/inside.md" }) {
        SCOPED_TRACE(refused.toStdString());
        const auto written = FileReplace::write(refused, "new");
        ASSERT_FALSE(written);
        EXPECT_FALSE(written.error().isEmpty());
    }
    EXPECT_TRUE(QFileInfo(taken).isDir());
    EXPECT_EQ(contentsOf(path), "# Café\n");
    // Only the two entries made by the test remain, so a failed write leaves no stray temporary
    // file behind; QDir sorts the list by name.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
        QStringList({ "Plan.md", "Taken.md" }));
}

TEST(FileReplace, InTheBackgroundAnswersOnTheApplicationsThreadWhileItsReceiverLives)
{
    QTemporaryDir folder;
    QThread* asked = nullptr;
    std::optional<bool> outcome;
    {
        QObject receiver;
        FileReplace::writeInBackground(
            folder.filePath("a.md"), "a", &receiver, [&](const Expected<void, QString>& written) {
                asked = QThread::currentThread();
                outcome = bool(written);
            });
        // The answer arrives later through the event loop, so the test waits for the callback
        // rather than checking at once.
        ASSERT_TRUE(test::waitFor([&] { return outcome.has_value(); }));
        EXPECT_TRUE(*outcome);
        EXPECT_EQ(asked, QCoreApplication::instance()->thread());
        EXPECT_EQ(contentsOf(folder.filePath("a.md")), "a");

        outcome.reset();
        FileReplace::writeInBackground(folder.filePath("none/b.md"), "b", &receiver,
            [&](const Expected<void, QString>& written) { outcome = bool(written); });
        ASSERT_TRUE(test::waitFor([&] { return outcome.has_value(); }));
        EXPECT_FALSE(*outcome);
    }

    // A receiver gone before the answer: the file is written, no one is told.
    bool told = false;
    auto receiver = std::make_unique<QObject>();
    FileReplace::writeInBackground(
        folder.filePath("c.md"), "c", receiver.get(), [&](const Expected<void, QString>&) { told = true; });
    // The receiver is gone before any event has been processed. Waiting on the global pool and
    // then processing events flushes any answer already posted, so `told` staying false shows it
    // was dropped.
    receiver.reset();
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_EQ(contentsOf(folder.filePath("c.md")), "c");
    EXPECT_FALSE(told);
}

} // namespace
} // namespace qh
