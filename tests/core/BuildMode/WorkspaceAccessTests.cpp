/*
 * Tests WorkspaceAccess's folder change stamp, its time formatting, and its path overlap and
 * canonical-path helpers, all against real temporary folders. The stamp tests build trees on disk
 * with writeIn and pin modification times with setTime. Each stamp then depends only on what the
 * test sets, and stamps are compared before and after each single change. The overlap and
 * canonical tests add a symlink to check that a link is read as the folder it points at.
 */
#include "BuildMode/WorkspaceAccess.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

namespace qh {
namespace {

// Creates any missing parent folders first, so callers can name nested paths such as "src/a.txt"
// in a fresh temporary folder. Truncate makes a rewrite replace the old bytes rather than extend
// them, which keeps the file size under the test's control.
void writeIn(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

void setTime(const QString& path, qint64 seconds)
{
    // Access time and modification time are both set to the same whole second with zero
    // nanoseconds. Two writes within one second can then be given identical or differing times on
    // purpose.
    const timespec times[2] = { { seconds, 0 }, { seconds, 0 } };
    // AT_SYMLINK_NOFOLLOW applies the times to the named path itself rather than to the target of
    // a link at that path.
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0);
}

TEST(WorkspaceAccess, StampOfOnlyFoldersAndGitIsTheEmptyDigest)
{
    QTemporaryDir folder;
    QDir().mkpath(folder.filePath(QStringLiteral("a/b")));
    writeIn(folder.filePath(QStringLiteral(".git/HEAD")), "ref");
    writeIn(folder.filePath(QStringLiteral("a/.git")), "gitdir: x");
    // Folders, a .git directory and a .git file all contribute nothing, so the stamp must equal
    // the hex SHA-256 of empty input.
    EXPECT_EQ(WorkspaceAccess::changeStamp(folder.path()),
        QString::fromLatin1(QCryptographicHash::hash({}, QCryptographicHash::Sha256).toHex()));
    // A folder that does not exist gives a result that tests false instead of a digest.
    EXPECT_FALSE(WorkspaceAccess::changeStamp(folder.filePath(QStringLiteral("missing"))));
}

TEST(WorkspaceAccess, StampFollowsNamesSizesAndTimes)
{
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("src/a.txt"));
    writeIn(file, "hello");
    setTime(file, 1700000000);
    const auto first = WorkspaceAccess::changeStamp(folder.path());
    ASSERT_TRUE(first);

    // A nested .git subtree and an empty folder are added; neither may move the stamp.
    writeIn(folder.filePath(QStringLiteral("sub/.git/index")), "x");
    QDir().mkpath(folder.filePath(QStringLiteral("empty")));
    EXPECT_EQ(WorkspaceAccess::changeStamp(folder.path()), first);

    // The same folder through a link.
    QTemporaryDir elsewhere;
    const QString link = elsewhere.filePath(QStringLiteral("link"));
    ASSERT_TRUE(QFile::link(folder.path(), link));
    // Reading the folder through a symlink must give the same stamp as reading it directly.
    EXPECT_EQ(WorkspaceAccess::changeStamp(link), first);

    // "hello" and "jello" are both five bytes, and the time is pinned back to the same second. An
    // unchanged stamp shows that file contents are not hashed, only names, sizes and times.
    writeIn(file, "jello");
    setTime(file, 1700000000);
    EXPECT_EQ(WorkspaceAccess::changeStamp(folder.path()), first);
    // Moving the time by one second is enough to change the stamp.
    setTime(file, 1700000001);
    const auto touched = WorkspaceAccess::changeStamp(folder.path());
    EXPECT_NE(touched, first);
    // Same size and same time under a new name still changes the stamp, so names are part of it.
    ASSERT_TRUE(QFile::rename(file, folder.filePath(QStringLiteral("src/b.txt"))));
    EXPECT_NE(WorkspaceAccess::changeStamp(folder.path()), touched);
}

TEST(WorkspaceAccess, StampTimeIsShortestRoundTrip)
{
    // Whole numbers keep a trailing ".0". A fraction is written as the shortest decimal that reads
    // back to the same double, e.g. 1700000000.25 rather than a longer expansion.
    EXPECT_EQ(WorkspaceAccess::stampTime(1700000000), QStringLiteral("1700000000.0"));
    EXPECT_EQ(WorkspaceAccess::stampTime(1700000000.25), QStringLiteral("1700000000.25"));
    EXPECT_EQ(WorkspaceAccess::stampTime(0), QStringLiteral("0.0"));
}

TEST(WorkspaceAccess, OverlapsAndCanonical)
{
    QTemporaryDir root;
    const QString a = root.filePath(QStringLiteral("a"));
    QDir().mkpath(a + QStringLiteral("/inner"));
    QDir().mkpath(root.filePath(QStringLiteral("ab")));
    const QString link = root.filePath(QStringLiteral("link"));
    ASSERT_TRUE(QFile::link(a, link));
    // Overlap holds in either argument order and ignores a trailing slash.
    EXPECT_TRUE(WorkspaceAccess::overlaps(a, a + QStringLiteral("/inner")));
    EXPECT_TRUE(WorkspaceAccess::overlaps(a + QStringLiteral("/inner/"), a));
    // "ab" begins with the characters of "a" but is not inside it, so overlap must compare whole
    // path components, not string prefixes.
    EXPECT_FALSE(WorkspaceAccess::overlaps(a, root.filePath(QStringLiteral("ab"))));
    // The filesystem root overlaps every path.
    EXPECT_TRUE(WorkspaceAccess::overlaps(QStringLiteral("/"), a));
    // A link and the folder it points at count as the same place.
    EXPECT_TRUE(WorkspaceAccess::overlaps(link, a));
    // The existing link prefix is resolved, then the missing remainder is handled by text alone:
    // "missing/.." cancels out and "//" collapses, leaving "/x/y" under the resolved folder.
    EXPECT_EQ(WorkspaceAccess::canonical(link + QStringLiteral("/missing/../x//y")),
        WorkspaceAccess::canonical(a) + QStringLiteral("/x/y"));
    // A wholly missing path is still normalised by text: "." is dropped and ".." removes "place",
    // leaving "/no/such".
    EXPECT_EQ(WorkspaceAccess::canonical(QStringLiteral("/no/such/./place/..")), QStringLiteral("/no/such"));
}

} // namespace
} // namespace qh
