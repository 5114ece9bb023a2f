/*
 * Tests SnapshotFiles, which reads single files out of one snapshot that Snapshots has taken. Each
 * test writes a working folder, snapshots it, then asks a reader for paths. The fixture's SetUp
 * requires git to be located, and its Snapshots store lives under a temporary root of its own. The
 * first test checks contents as they were at snapshot time, path normalising, refusals and reads
 * from several threads. The second checks that an id naming no snapshot, or text that is no id at
 * all, gives nothing.
 */
#include "BuildMode/SnapshotFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>

namespace qh {
namespace {

class SnapshotFilesTest : public ::testing::Test {
protected:
    void SetUp() override { QH_NEEDS_PROGRAM(GitRunner::located(), "git"); }

    void put(const QString& name, const QByteArray& bytes) const
    {
        QDir().mkpath(QFileInfo(work.filePath(name)).path());
        QFile file(work.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    QTemporaryDir work;
    QTemporaryDir storeRoot;
    std::shared_ptr<const Snapshots> snapshots
        = std::make_shared<Snapshots>(storeRoot.filePath(QStringLiteral("Snapshots")));
};

TEST_F(SnapshotFilesTest, OneReaderGivesEveryFileOfItsSnapshot)
{
    QByteArray binary;
    // 70000 bytes cycling through all 256 values, so the file holds NUL and every high byte and is
    // no text file.
    for (int i = 0; i < 70000; ++i)
        binary.append(char(i % 256));
    put("index.html", "<h1>then</h1>\n");
    put("docs/index.html", "docs");
    put("img/big.bin", binary);
    put("empty.txt", "");
    put("team page.html", "team");
    const auto then = snapshots->snapshot(work.path());
    ASSERT_TRUE(then);
    // Changed after the snapshot: a reader that looked at the folder instead of the snapshot would
    // return the new heading.
    put("index.html", "<h1>now</h1>\n");

    SnapshotFiles files(snapshots, work.path(), *then);
    struct Case {
        const char* path;
        std::optional<QByteArray> expected;
    };
    // A nullopt expectation marks a refusal: a folder, a missing name, a path leaving the root, a
    // name with a newline, and the empty name.
    const Case cases[] = {
        { "index.html", QByteArray("<h1>then</h1>\n") }, { "img/big.bin", binary },
        { "empty.txt", QByteArray() }, { "team page.html", QByteArray("team") },
        { "./docs//index.html", QByteArray("docs") }, { "docs", std::nullopt }, // a folder is no file
        { "missing.css", std::nullopt }, { "../index.html", std::nullopt }, { "line\nbreak", std::nullopt },
        { "", std::nullopt },
        { "index.html", QByteArray("<h1>then</h1>\n") }, // the reader goes on after refusals
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(files.file(QString::fromUtf8(c.path)), c.expected);
    }

    // Reads from several threads take their turns.
    std::vector<std::thread> threads;
    // Four threads each read the big file ten times, so all 4 × 10 = 40 reads must return the full
    // contents.
    std::atomic<int> right = 0;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 10; ++i)
                right += files.file(QStringLiteral("img/big.bin")) == binary;
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(right, 40);
}

TEST_F(SnapshotFilesTest, AnUnknownSnapshotGivesNothing)
{
    put("index.html", "x");
    ASSERT_TRUE(snapshots->snapshot(work.path()));
    // Forty hex digits, the form of a commit id, but naming no snapshot in the store.
    SnapshotFiles unknown(snapshots, work.path(), QStringLiteral("0123456789abcdef0123456789abcdef01234567"));
    EXPECT_FALSE(unknown.file(QStringLiteral("index.html")));
    // Text with a space and an option-like part, which must give nothing just as the unknown id
    // does.
    SnapshotFiles invalid(snapshots, work.path(), QStringLiteral("HEAD --output=/tmp/x"));
    EXPECT_FALSE(invalid.file(QStringLiteral("index.html")));
}

} // namespace
} // namespace qh
