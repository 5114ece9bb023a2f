/*
 * Tests the SQLiteDB wrapper on a fresh file for each test: the settings a connection opens with,
 * positional binding of each value type, and how run, exec and prepare report failures. It also
 * covers the statement cache, integrity checks and backups, and the sentences StoreError builds
 * from a fixed opening followed by its payload.
 */
#include "Store/SQLiteDB.h"
#include "core/Store/StoreTestSupport.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace qh {
namespace {

class SQLiteDBTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        auto opened = SQLiteDB::open(folder.filePath("test.sqlite"));
        ASSERT_TRUE(opened) << opened.error().description().toStdString();
        db = std::make_unique<SQLiteDB>(std::move(*opened));
    }

    // Runs a query expected to return a row and gives its first column as text, or <null> when
    // that column is NULL.
    QString scalarText(const char* sql)
    {
        auto statement = db->prepare(sql);
        EXPECT_TRUE(statement);
        EXPECT_EQ(statement->bind({}).step(), SQLiteDB::Statement::Row);
        return statement->text(0).value_or(QStringLiteral("<null>"));
    }

    QTemporaryDir folder;
    std::unique_ptr<SQLiteDB> db;
};

TEST_F(SQLiteDBTest, OpensWithTheLibrarySettings)
{
    // WAL journaling, synchronous at 1 and foreign keys on.
    EXPECT_EQ(scalarText("PRAGMA journal_mode"), "wal");
    EXPECT_EQ(scalarText("PRAGMA synchronous"), "1");
    EXPECT_EQ(scalarText("PRAGMA foreign_keys"), "1");
}

TEST_F(SQLiteDBTest, BindsEachKindOfValueByPosition)
{
    ASSERT_TRUE(db->exec("CREATE TABLE t (a, b, c, d);"));
    auto insert = db->prepare("INSERT INTO t VALUES (?, ?, ?, ?)");
    ASSERT_TRUE(insert);
    ASSERT_TRUE(
        insert->bind({ true, false, QByteArray(), QStringLiteral("before") + QChar(0) + "after" }).run());
    // A shorter list leaves the rest NULL, and nothing of the earlier binding stays behind.
    ASSERT_TRUE(insert->bind({ 2.5 }).run());
    // qint64(1) << 40 is 1099511627776, stored as an integer; std::nullopt binds NULL.
    ASSERT_TRUE(insert->bind({ qint64(1) << 40, std::nullopt, QByteArray("\x01\x00", 2), "x" }).run());

    auto rows = db->prepare("SELECT quote(a), quote(b), quote(c), quote(d) FROM t ORDER BY rowid");
    ASSERT_TRUE(rows);
    rows->bind({});
    QStringList seen;
    while (rows->step() == SQLiteDB::Statement::Row)
        seen << QStringList { *rows->text(0), *rows->text(1), *rows->text(2), *rows->text(3) }.join(' ');
    EXPECT_EQ(
        seen, QStringList({ "1 0 X'' 'before'", "2.5 NULL NULL NULL", "1099511627776 NULL X'0100' 'x'" }));
}

TEST_F(SQLiteDBTest, RunSucceedsAtTheFirstRowAndReportsAFailedStepByItsCode)
{
    ASSERT_TRUE(db->exec("CREATE TABLE t (id INTEGER PRIMARY KEY); INSERT INTO t VALUES (1), (2);"));
    // run on a SELECT succeeds as soon as it reaches its first row.
    EXPECT_TRUE(db->prepare("SELECT id FROM t")->bind({}).run());

    auto duplicate = db->prepare("INSERT INTO t VALUES (?)")->bind({ 1 }).run();
    ASSERT_FALSE(duplicate);
    // A duplicate primary key fails at step with SQLite code 19, SQLITE_CONSTRAINT.
    EXPECT_EQ(duplicate.error(), StoreError::sql("step 19"));
    EXPECT_EQ(duplicate.error().description(), "Library error: step 19");
}

TEST_F(SQLiteDBTest, ExecStopsAtTheFailingStatementAndKeepsWhatRanBefore)
{
    auto result = db->exec("CREATE TABLE kept (a); CREATE TABLE broken (;");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind(), StoreError::Kind::Sql);
    EXPECT_TRUE(result.error().payload().contains("syntax error")) << result.error().payload().toStdString();
    // The kept table exists, so the statement before the failing one took effect.
    EXPECT_TRUE(db->exec("INSERT INTO kept VALUES (1);"));
}

TEST_F(SQLiteDBTest, PrepareCompilesOnlyTheFirstStatement)
{
    ASSERT_TRUE(db->exec("CREATE TABLE t (a);"));
    ASSERT_TRUE(db->prepare("INSERT INTO t VALUES (1); DROP TABLE t;")->bind({}).run());
    // The table still holds its one row, so the DROP after the first statement never ran.
    EXPECT_EQ(scalarText("SELECT count(*) FROM t"), "1");

    auto bad = db->prepare("SELECT x FROM nowhere");
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error(), StoreError::sql("no such table: nowhere"));
}

TEST_F(SQLiteDBTest, CachedStatementsAreCompiledOnceAndRunAfresh)
{
    ASSERT_TRUE(db->exec("CREATE TABLE t (a); INSERT INTO t VALUES (1), (2);"));
    auto first = db->cached("SELECT a FROM t ORDER BY a");
    ASSERT_TRUE(first);
    ASSERT_EQ((*first)->bind({}).step(), SQLiteDB::Statement::Row);
    (*first)->reset();
    // Reset, it holds no read open: another connection's write and full checkpoint go through.
    storetest::execOn(folder.filePath("test.sqlite"), "INSERT INTO t VALUES (0);");
    // The checkpoint's first column is 0 when it was not blocked.
    EXPECT_EQ(storetest::columnOn(folder.filePath("test.sqlite"), "PRAGMA wal_checkpoint(TRUNCATE)"),
        QStringList { "0" });

    auto again = db->cached("SELECT a FROM t ORDER BY a");
    ASSERT_TRUE(again);
    // The same statement comes back from the cache, and it sees the row inserted in the meantime.
    EXPECT_EQ(*again, *first);
    ASSERT_EQ((*again)->bind({}).step(), SQLiteDB::Statement::Row);
    EXPECT_EQ((*again)->integer(0), 0);
    (*again)->reset();
    // A statement that cannot compile yields an error rather than a cache entry.
    EXPECT_FALSE(db->cached("SELECT nothing FROM nowhere"));
}

TEST_F(SQLiteDBTest, IntegrityCheckReportsEveryProblemLine)
{
    // writable_schema lets the index definition be rewritten to cover b instead of a, so its
    // stored entries no longer match the rows.
    ASSERT_TRUE(db->exec("CREATE TABLE t (a, b); CREATE INDEX t_a ON t(a);"
                         "INSERT INTO t VALUES (1, 'x'), (2, 'y');"
                         "PRAGMA writable_schema = ON;"
                         "UPDATE sqlite_schema SET sql = 'CREATE INDEX t_a ON t(b)' WHERE name = 't_a';"));
    // The file is reopened so the altered schema is the one read.
    db.reset();
    auto reopened = SQLiteDB::open(folder.filePath("test.sqlite"));
    ASSERT_TRUE(reopened);

    auto checked = reopened->checkIntegrity();
    ASSERT_FALSE(checked);
    EXPECT_EQ(checked.error().kind(), StoreError::Kind::Damaged);
    const QStringList lines = checked.error().payload().split('\n');
    EXPECT_GE(lines.size(), 2);
    EXPECT_TRUE(lines[0].contains("row 1 missing from index t_a")) << lines[0].toStdString();
    EXPECT_TRUE(checked.error().description().startsWith(
        "The library failed its integrity check. Your original library is preserved. "
        "Restore a backup before continuing. row 1"));
}

TEST_F(SQLiteDBTest, IntegrityCheckFindsRowsWhoseParentIsMissing)
{
    ASSERT_TRUE(db->exec("CREATE TABLE p (id TEXT PRIMARY KEY);"
                         "CREATE TABLE c (id TEXT PRIMARY KEY, p TEXT REFERENCES p(id) ON DELETE CASCADE);"));
    EXPECT_TRUE(db->checkIntegrity());
    // Foreign keys are switched off just long enough to insert a child whose parent does not
    // exist.
    ASSERT_TRUE(db->exec(
        "PRAGMA foreign_keys = OFF; INSERT INTO c VALUES ('card', 'gone'); PRAGMA foreign_keys = ON;"));

    auto checked = db->checkIntegrity();
    ASSERT_FALSE(checked);
    EXPECT_EQ(checked.error(), StoreError::damaged("Broken project relationships."));
}

TEST_F(SQLiteDBTest, BackupCopiesEveryRowAndTheVersion)
{
    ASSERT_TRUE(
        db->exec("CREATE TABLE t (a); INSERT INTO t VALUES ('one'), ('two'); PRAGMA user_version = 7;"));
    const QString copyPath = folder.filePath("copy.sqlite");
    ASSERT_TRUE(db->backup(copyPath));

    auto copy = SQLiteDB::open(copyPath);
    ASSERT_TRUE(copy);
    auto rows
        = copy->prepare("SELECT group_concat(a, ','), (SELECT user_version FROM pragma_user_version) FROM t");
    ASSERT_EQ(rows->bind({}).step(), SQLiteDB::Statement::Row);
    EXPECT_EQ(rows->text(0), "one,two");
    // The copy carries the user_version as well as the rows.
    EXPECT_EQ(rows->integer(1), 7);
}

TEST(SQLiteDB, FailuresCarryTheirSentences)
{
    QTemporaryDir folder;
    auto missingFolder = SQLiteDB::open(folder.filePath("no/such/folder/Library.sqlite"));
    ASSERT_FALSE(missingFolder);
    EXPECT_EQ(missingFolder.error().kind(), StoreError::Kind::Open);
    EXPECT_TRUE(missingFolder.error().description().startsWith("Couldn't open the library: "));

    QFile notDatabase(folder.filePath("notes.sqlite"));
    ASSERT_TRUE(notDatabase.open(QIODevice::WriteOnly));
    // 4096 bytes of x make a file that SQLite rejects as not a database.
    notDatabase.write(QByteArray(4096, 'x'));
    notDatabase.close();
    auto garbage = SQLiteDB::open(notDatabase.fileName());
    ASSERT_FALSE(garbage);
    EXPECT_EQ(garbage.error().description(), "Library error: file is not a database");

    auto db = SQLiteDB::open(folder.filePath("fine.sqlite"));
    ASSERT_TRUE(db);
    // A backup into a folder that does not exist fails with an Sql error.
    auto backup = db->backup(folder.filePath("no/such/folder/copy.sqlite"));
    ASSERT_FALSE(backup);
    EXPECT_EQ(backup.error(), StoreError::sql("Couldn't open the backup file."));
}

TEST(StoreError, SentencesAreTheFixedBeginningFollowedByThePayload)
{
    const struct {
        StoreError error;
        const char* sentence;
    } cases[] = {
        { StoreError::open("disk I/O error"), "Couldn't open the library: disk I/O error" },
        { StoreError::sql("step 5"), "Library error: step 5" },
        { StoreError::damaged("row 3 missing"),
            "The library failed its integrity check. Your original library is preserved. Restore a backup "
            "before continuing. row 3 missing" },
        { StoreError::newerLibrary(),
            "This library was saved by a newer version of Quillhaven. Update Quillhaven to keep working; "
            "nothing here will be changed." },
        { StoreError::incomplete(),
            "Part of this deck couldn't be read, so Quillhaven won't save over it. Duplicate it to keep "
            "working on what's here." },
    };
    // Each description is the fixed opening followed by the payload; the two errors without a
    // payload are complete fixed sentences.
    for (const auto& c : cases)
        EXPECT_EQ(c.error.description(), QString::fromUtf8(c.sentence));
}

} // namespace
} // namespace qh
