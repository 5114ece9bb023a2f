/*
 * Tests FolderCopy, which copies a folder to a place below a destination and removes copies. A
 * fixture builds work/site beside work/shared in a temporary root and copies into
 * Variations/path-0A1B2C3D. The checks cover file contents by hash, modes, times, link targets and
 * counts for each copy method, stopping through a CancellationToken from the progress callback,
 * refusal of a taken place or a missing source, and a destination inside the source.
 */
#include "BuildMode/FolderCopy.h"

#include "support/FolderHashes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qh {
namespace {

namespace fs = std::filesystem;

class FolderCopyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkpath(site()));
        ASSERT_TRUE(QDir().mkpath(outside()));
    }
    void TearDown() override
    {
        // Read-only folders the tests made must not keep the temporary folder.
        FolderCopy::remove(root.path());
    }

    QString site() const { return root.filePath("work/site"); }
    QString outside() const { return root.filePath("work/shared"); }
    QString into() const { return root.filePath("Variations/path-0A1B2C3D"); }
    // The copy lands at into()/site, named after the source folder.
    QString copyOf(const QString& name) const { return QDir(into()).filePath("site/" + name); }

    // The mode is set with chmod after writing, so the umask cannot change it.
    static void put(const QString& path, const QByteArray& bytes, mode_t mode = 0644)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
    }
    static void link(const QString& target, const QString& at)
    {
        ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(at).constData()), 0);
    }
    static QString target(const QString& link)
    {
        // Reads the link's own text without following it.
        return QFile::decodeName(fs::read_symlink(link.toStdString()).c_str());
    }
    static mode_t mode(const QString& path)
    {
        // lstat gives a link's own mode; 07777 keeps the permission, setuid, setgid and sticky
        // bits and drops the file type.
        struct stat status { };
        ::lstat(QFile::encodeName(path).constData(), &status);
        return status.st_mode & 07777;
    }

    // A workspace with what folders hold: hidden and version-control files, an
    // executable, a read-only file in a read-only folder, links of every kind, a pipe and
    // a name that isn't UTF-8.
    void fill()
    {
        put(site() + "/index.html", "<h1>Site</h1>");
        put(site() + "/.env", "KEY=1");
        put(site() + "/.git/HEAD", "ref: refs/heads/main\n");
        put(site() + "/build.sh", "#!/bin/sh\n", 0755);
        put(site() + "/locked/notes.txt", "read only", 0444);
        // The folder is made read-only only after its file is written, since nothing can be
        // created in it afterwards.
        ASSERT_EQ(::chmod(QFile::encodeName(site() + "/locked").constData(), 0555), 0);
        put(site() + "/assets/big.bin", QByteArray(300000, 'x'));
        put(outside() + "/lib.js", "outside");
        // Six links: relative and absolute inside the tree, relative and absolute out of it, one
        // to a folder, and one that dangles.
        link("assets/big.bin", site() + "/relative-in");
        link(site() + "/index.html", site() + "/absolute-in");
        link("../shared/lib.js", site() + "/relative-out");
        link(outside(), site() + "/absolute-out-folder");
        link("assets", site() + "/folder-in");
        link("nowhere", site() + "/dangling");
        ASSERT_EQ(::mkfifo(QFile::encodeName(site() + "/pipe").constData(), 0644), 0);
        // The lone byte 0xE9 isn't valid UTF-8, so the file is made with a raw open on the encoded
        // bytes.
        const QByteArray odd = QFile::encodeName(site()) + "/caf\xe9.txt";
        const int fd = ::open(odd.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "latin-1 name", 12), 12);
        ::close(fd);
    }

    QTemporaryDir root;
};

TEST_F(FolderCopyTest, EveryWayOfCopyingKeepsFilesModesAndLinksWithinTheCopy)
{
    fill();
    const auto original = test::folderHashes(site());
    struct Case {
        const char* name;
        FolderCopy::Ways ways;
    };
    // Empty Ways clones where the file system allows it; the other two turn cloning off, with and
    // without an in-kernel range copy.
    const Case cases[] = {
        { "clone where it can", {} },
        { "in-kernel copy", { .clone = false, .range = true } },
        { "plain copy", { .clone = false, .range = false } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto copied = FolderCopy::copy(site(), into(), CancellationToken::none(), {}, c.ways);
        ASSERT_TRUE(copied) << qPrintable(FolderCopy::message(copied.error()));
        EXPECT_EQ(copied->folder, QDir::cleanPath(into() + "/site"));
        EXPECT_EQ(test::folderHashes(copied->folder), original);
        EXPECT_TRUE(QFileInfo::exists(copyOf(".git/HEAD")));
        EXPECT_TRUE(QFileInfo::exists(copyOf(".env")));
        EXPECT_EQ(::access((QFile::encodeName(copyOf("")) + "caf\xe9.txt").constData(), F_OK), 0);
        // Seven regular files: index.html, .env, .git/HEAD, build.sh, locked/notes.txt,
        // assets/big.bin and the odd name.
        EXPECT_EQ(copied->files, 7);
        EXPECT_EQ(copied->links, 6);
        EXPECT_EQ(copied->skipped, 1) << "the pipe";
        EXPECT_FALSE(QFileInfo::exists(copyOf("pipe")));
        // The small files' bytes are 13 + 5 + 21 + 10 + 9 + 12 = 70; links add nothing.
        EXPECT_EQ(copied->bytes, QFileInfo(site() + "/assets/big.bin").size() + 70);
        // Cloned data may be shared rather than written, so written can fall below bytes.
        EXPECT_LE(copied->written, copied->bytes);
        if (!c.ways.clone) {
            EXPECT_EQ(copied->written, copied->bytes) << "nothing is shared without a clone";
        }

        EXPECT_EQ(mode(copyOf("build.sh")), 0755u);
        EXPECT_EQ(mode(copyOf("locked/notes.txt")), 0444u);
        EXPECT_EQ(mode(copyOf("locked")), 0555u);
        EXPECT_EQ(
            QFileInfo(copyOf("index.html")).lastModified(), QFileInfo(site() + "/index.html").lastModified());

        // Links inside the tree lead inside the copy; links out of it lead where they led.
        EXPECT_EQ(target(copyOf("relative-in")), "assets/big.bin");
        // An absolute link into the tree is pointed at the copy's own file, and a relative link
        // out of it becomes the absolute outside path; relative links within the tree keep their
        // text.
        EXPECT_EQ(target(copyOf("absolute-in")), copyOf("index.html"));
        EXPECT_EQ(target(copyOf("relative-out")), outside() + "/lib.js");
        EXPECT_EQ(target(copyOf("absolute-out-folder")), outside());
        EXPECT_EQ(target(copyOf("folder-in")), "assets");
        EXPECT_EQ(target(copyOf("dangling")), "nowhere");
        // A linked folder is never entered: the copy holds the link alone.
        EXPECT_TRUE(QFileInfo(copyOf("absolute-out-folder")).isSymLink());

        ASSERT_TRUE(FolderCopy::remove(QDir(into()).filePath("site")));
        EXPECT_FALSE(QFileInfo::exists(QDir(into()).filePath("site")));
    }
    // Removing a copy never reaches through its links.
    EXPECT_TRUE(QFileInfo::exists(outside() + "/lib.js"));
    EXPECT_EQ(test::folderHashes(site()), original);
}

TEST_F(FolderCopyTest, AStoppedCopyLeavesNothingAndATakenPlaceIsLeftAlone)
{
    // 300 pages and locked/a.txt make the 301 files told at the end.
    for (int n = 0; n < 300; ++n)
        put(QStringLiteral("%1/pages/page-%2.html").arg(site()).arg(n), "page");
    put(site() + "/locked/a.txt", "a", 0444);
    ASSERT_EQ(::chmod(QFile::encodeName(site() + "/locked").constData(), 0555), 0);

    // Stopped once the first progress is told.
    const CancellationToken stop;
    QList<qint64> told;
    // Cancelling in the first report leaves exactly one report, made after reportEvery files, so
    // the copy checks the token before any further report.
    const auto stopped = FolderCopy::copy(site(), into(), stop, [&](const FolderCopy::Progress& progress) {
        told.append(progress.files);
        stop.cancel();
    });
    ASSERT_FALSE(stopped);
    EXPECT_EQ(stopped.error(), FolderCopy::Failure::Stopped);
    EXPECT_EQ(told, QList<qint64> { FolderCopy::reportEvery });
    // The partial copy is removed, but the destination folder made for it stays.
    EXPECT_FALSE(QFileInfo::exists(QDir(into()).filePath("site")));
    EXPECT_TRUE(QFileInfo(into()).isDir());

    // A place already taken is not ours to remove.
    put(copyOf("mine.txt"), "someone else's");
    const auto taken = FolderCopy::copy(site(), into());
    ASSERT_FALSE(taken);
    EXPECT_EQ(taken.error(), FolderCopy::Failure::Exists);
    EXPECT_TRUE(QFileInfo::exists(copyOf("mine.txt")));

    const auto missing = FolderCopy::copy(root.filePath("work/gone"), into());
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), FolderCopy::Failure::NoSource);

    // Without a stop, every file is told in the end.
    told.clear();
    // Copies to "again" because into()/site is still taken.
    const auto whole = FolderCopy::copy(site(), root.filePath("again"), CancellationToken::none(),
        [&](const FolderCopy::Progress& progress) { told.append(progress.files); });
    ASSERT_TRUE(whole);
    EXPECT_EQ(told.last(), 301);
}

TEST_F(FolderCopyTest, ACopyMadeInsideItsFolderIsNotCopiedIntoItself)
{
    put(site() + "/index.html", "home");
    // The destination lies inside the source, yet the copy holds no nested Variations/1/site, so
    // the new place is not copied into itself.
    const auto copied = FolderCopy::copy(site(), site() + "/Variations/1");
    ASSERT_TRUE(copied);
    EXPECT_TRUE(QFileInfo::exists(site() + "/Variations/1/site/index.html"));
    EXPECT_FALSE(QFileInfo::exists(site() + "/Variations/1/site/Variations/1/site"));
}

} // namespace
} // namespace qh
