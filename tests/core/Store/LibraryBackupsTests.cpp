/*
 * Tests LibraryBackups, which copies an open SQLite library into a sibling "<name> Backups"
 * folder. The fixture opens a one-row library and drives LibraryBackups with a ManualClock, so
 * file names and the hourly rule follow that clock, not real time. make returns the new path or an
 * error; makeIfDue records a failure in error() and a success time in lastBackup(). The tests
 * cover naming, the hourly limit, pruning to eight, integrity-check and folder failures, clearing
 * leftover partial files, and the folder name taken from the library file.
 */
#include "Store/LibraryBackups.h"
#include "Store/ProjectStore.h"

#include "core/Store/StoreTestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace qh {
namespace {

using namespace storetest;

class LibraryBackupsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The single row in t is read back from each copy to show the data came across.
        auto opened = SQLiteDB::open(libraryPath());
        ASSERT_TRUE(opened);
        db = std::make_unique<SQLiteDB>(std::move(*opened));
        ASSERT_TRUE(db->exec("CREATE TABLE t (a); INSERT INTO t VALUES ('kept');"));
    }

    QString libraryPath() const { return folder.filePath("Library.sqlite"); }
    QString backupFolder() const { return folder.filePath("Library Backups"); }

    void touch(const QString& name) const
    {
        // Creates an empty file in the backup folder, so the folder must already exist.
        QFile file(QDir(backupFolder()).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    QTemporaryDir folder;
    ManualClock clock;
    std::unique_ptr<SQLiteDB> db;
    // Declared after folder and clock, so it is built after them and can use libraryPath() and the
    // clock's function.
    LibraryBackups backups { libraryPath(), clock.function() };
};

TEST_F(LibraryBackupsTest, MakesACheckedCopyNamedBySecondsAndLeavesNoPartialFile)
{
    auto made = backups.make(*db);
    ASSERT_TRUE(made) << made.error().description().toStdString();
    const QString name = QFileInfo(*made).fileName();
    // The clock's current second, 1800000000, follows the prefix, then another part before
    // .sqlite.
    EXPECT_TRUE(name.startsWith("Library-1800000000-")) << name.toStdString();
    EXPECT_TRUE(name.endsWith(".sqlite"));
    // Only the finished copy is in the folder; nothing partial sits beside it.
    EXPECT_EQ(filesIn(backupFolder()), QStringList { name });
    EXPECT_EQ(columnOn(*made, "SELECT a FROM t"), QStringList { "kept" });
    // lastBackup is exactly the clock time of the successful make.
    EXPECT_EQ(backups.lastBackup(), *clock.now);

    // Two in the same second differ by their UUIDs.
    ASSERT_TRUE(backups.make(*db));
    EXPECT_EQ(filesIn(backupFolder()).size(), 2);
}

TEST_F(LibraryBackupsTest, AutomaticBackupComesAtMostOnceAnHour)
{
    const auto count = [this] { return filesIn(backupFolder()).size(); };
    // With no earlier backup, the first makeIfDue is due at once.
    backups.makeIfDue(*db);
    EXPECT_EQ(count(), 1);
    // At 3599 seconds after the first, no backup is due; one more second reaches 3600 and the
    // second one is made.
    clock.advance(3599);
    backups.makeIfDue(*db);
    EXPECT_EQ(count(), 1);
    clock.advance(1);
    backups.makeIfDue(*db);
    EXPECT_EQ(count(), 2);
    // Three calls, two backups, and no recorded error: a skipped call is not a failure.
    EXPECT_FALSE(backups.error());
}

TEST_F(LibraryBackupsTest, KeepsTheNewestEightByTheSecondsInTheirNames)
{
    ASSERT_TRUE(QDir().mkpath(backupFolder()));
    touch("hand-made.sqlite"); // no seconds in its name: counts as the oldest
    // Names that don't end in .sqlite must never be pruned.
    touch("notes.txt");
    touch("Library-1.sqlite.bak");
    for (int i = 0; i < 7; ++i) {
        // Each backup is stamped an hour earlier. The seven copies plus the hand-made file make
        // eight .sqlite files, still within the limit.
        clock.advance(-3600);
        ASSERT_TRUE(backups.make(*db));
    }
    EXPECT_TRUE(filesIn(backupFolder()).contains("hand-made.sqlite"));

    *clock.now = QDateTime::fromSecsSinceEpoch(1'900'000'000, Qt::UTC);
    ASSERT_TRUE(backups.make(*db));
    QStringList files = filesIn(backupFolder());
    EXPECT_FALSE(files.contains("hand-made.sqlite"));
    EXPECT_TRUE(files.contains("notes.txt"));
    EXPECT_TRUE(files.contains("Library-1.sqlite.bak"));
    // Counted by suffix, so notes.txt and the .bak file aren't included.
    EXPECT_EQ(files.filter(QRegularExpression("\\.sqlite$")).size(), 8);

    // The ninth real backup takes the place of the oldest one.
    const QString oldest = files.filter(QRegularExpression("^Library-17\\d+-")).first();
    clock.advance(60);
    // A later real backup makes nine again, and the oldest of the back-dated copies is removed.
    ASSERT_TRUE(backups.make(*db));
    files = filesIn(backupFolder());
    EXPECT_EQ(files.filter(QRegularExpression("\\.sqlite$")).size(), 8);
    EXPECT_FALSE(files.contains(oldest));
}

TEST_F(LibraryBackupsTest, ACopyThatFailsItsCheckAddsNothingAndIsRecorded)
{
    // The schema now describes an index that its pages do not hold; the copy inherits it.
    ASSERT_TRUE(db->exec("CREATE TABLE u (a, b); CREATE INDEX u_a ON u(a); INSERT INTO u VALUES (1, 'x');"
                         "PRAGMA writable_schema = ON;"
                         "UPDATE sqlite_schema SET sql = 'CREATE INDEX u_a ON u(b)' WHERE name = 'u_a';"
                         "PRAGMA writable_schema = OFF;"));
    // makeIfDue rather than make, so the failure is recorded in error().
    backups.makeIfDue(*db);
    ASSERT_TRUE(backups.error());
    EXPECT_TRUE(backups.error()->startsWith("The library failed its integrity check."))
        << backups.error()->toStdString();
    // The failed copy is not kept, so the folder stays empty and lastBackup stays invalid.
    EXPECT_EQ(filesIn(backupFolder()), QStringList {});
    EXPECT_FALSE(backups.lastBackup().isValid());
}

TEST_F(LibraryBackupsTest, FailureIsRecordedUntilABackupSucceeds)
{
    // A plain file at the folder's path makes creating the folder fail.
    QFile inTheWay(backupFolder());
    ASSERT_TRUE(inTheWay.open(QIODevice::WriteOnly));
    inTheWay.close();
    backups.makeIfDue(*db);
    ASSERT_TRUE(backups.error());
    EXPECT_TRUE(backups.error()->startsWith("Couldn't create the backup folder"))
        << backups.error()->toStdString();

    // Once the file is gone, the next makeIfDue succeeds, and a success clears the recorded error.
    ASSERT_TRUE(QFile::remove(backupFolder()));
    backups.makeIfDue(*db);
    EXPECT_FALSE(backups.error());
    EXPECT_EQ(filesIn(backupFolder()).size(), 1);
}

TEST_F(LibraryBackupsTest, UnusableFolderFailsWithoutLeavingAPartialFile)
{
    // A file where the folder should be stops every user, root too.
    QFile inTheWay(backupFolder());
    ASSERT_TRUE(inTheWay.open(QIODevice::WriteOnly));
    // The text lets the last check show that the blocking file was neither replaced nor truncated.
    ASSERT_EQ(inTheWay.write("not a folder"), 12);
    inTheWay.close();

    EXPECT_FALSE(backups.make(*db));
    backups.makeIfDue(*db);
    EXPECT_TRUE(backups.error());
    EXPECT_FALSE(backups.lastBackup().isValid());
    // No partial file may be left next to the library either, since the backup folder couldn't be
    // made.
    EXPECT_TRUE(filesIn(folder.path()).filter("partial").isEmpty())
        << filesIn(folder.path()).join(' ').toStdString();
    ASSERT_TRUE(inTheWay.open(QIODevice::ReadOnly));
    EXPECT_EQ(inTheWay.readAll(), "not a folder");
}

TEST_F(LibraryBackupsTest, PartialFilesLeftByACrashAreClearedAtTheNextBackup)
{
    ASSERT_TRUE(QDir().mkpath(backupFolder()));
    // What a crash during a copy leaves behind: a partial file and its WAL companion; both must be
    // gone after the next make.
    touch("Library-5-A.sqlite.partial");
    touch("Library-5-A.sqlite.partial-wal");
    ASSERT_TRUE(backups.make(*db));
    EXPECT_TRUE(filesIn(backupFolder()).filter("partial").isEmpty());
}

TEST(LibraryBackupsFolder, IsNamedAfterTheLibraryFile)
{
    // The folder is the library's base name plus " Backups", in the library's own directory.
    EXPECT_EQ(LibraryBackups::directoryFor("/home/me/Quillhaven/Library.sqlite"),
        "/home/me/Quillhaven/Library Backups");
    EXPECT_EQ(LibraryBackups::directoryFor("/data/Work.sqlite"), "/data/Work Backups");
}

TEST(LibraryBackupsFolder, WorkLibraryBacksUpIntoWorkBackupsWithTheFixedPrefix)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("Work.sqlite");
    // The first open creates the library and makes no backup; the second open backs up the
    // existing one.
    ASSERT_TRUE(ProjectStore::open(path));
    auto store = ProjectStore::open(path);
    ASSERT_TRUE(store) << store.error().description().toStdString();
    EXPECT_EQ((*store)->backupDirectory(), folder.filePath("Work Backups"));
    const QStringList files = filesIn(folder.filePath("Work Backups"));
    ASSERT_EQ(files.size(), 1);
    // The folder follows the file name, but backup names keep the Library- prefix.
    EXPECT_TRUE(files[0].startsWith("Library-"));
}

} // namespace
} // namespace qh
