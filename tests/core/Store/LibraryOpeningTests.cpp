/*
 * Tests ProjectStore::open on new, reopened, half-created, newer-version and damaged libraries.
 * Each test opens the library in a temporary folder with a manual clock, then writes and reads
 * rows directly with execOn and columnOn, bypassing the store. A new library gets the schema at
 * user_version 1 and no backup. Reopening backs up and fills in missing memory rows, version 0 is
 * finished in place, and a newer version is backed up and then opened read-only. Triggers keep a
 * full-text table in step with cards, and each damaged input must give a readable error sentence.
 */
#include "Store/ProjectStore.h"

#include "core/Store/StoreTestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <unistd.h>

namespace qh {
namespace {

using namespace storetest;

// Lists every schema object as "type name", leaving out SQLite's own objects and the full-text
// table's shadow tables, so the list doesn't depend on the FTS module's internals.
const char* const schemaObjects
    = "SELECT type || ' ' || name FROM sqlite_schema "
      "WHERE name NOT LIKE 'sqlite_%' AND name NOT LIKE 'cards_memory_fts_%' ORDER BY name";

class LibraryOpeningTest : public ::testing::Test {
protected:
    QString libraryPath() const { return folder.filePath("Library.sqlite"); }
    QString backupFolder() const { return folder.filePath("Library Backups"); }

    std::unique_ptr<ProjectStore> openStore()
    {
        // The clock's function supplies the time used for backup names.
        auto store = ProjectStore::open(libraryPath(), clock.function());
        EXPECT_TRUE(store) << store.error().description().toStdString();
        // A failed open is recorded by the EXPECT, and nullptr lets the caller decide whether to
        // go on.
        return store ? std::move(*store) : nullptr;
    }

    // A library as an earlier opening left it, with one card whose memory row is missing.
    void makeLibraryWithUnindexedCard()
    {
        // Opening and closing at once leaves a created library at version 1 with no rows.
        openStore().reset();
        // The insert trigger adds a memory row for the new card; deleting all memory rows leaves
        // the card without one.
        execOn(libraryPath(),
            "INSERT INTO projects (id, name, created, updated) VALUES ('P', 'Deck', 0, 0);"
            "INSERT INTO cards (id, project_id, serial, title, body, payload) "
            "  VALUES ('C', 'P', 1, 'Lantern', 'body', '{\"notes\":\"wick\"}');"
            "DELETE FROM cards_memory_fts;");
    }

    QTemporaryDir folder;
    ManualClock clock;
};

TEST_F(LibraryOpeningTest, CreatesANewLibraryWithoutBackingItUp)
{
    auto store = openStore();
    ASSERT_TRUE(store);
    EXPECT_FALSE(store->isReadOnly());
    // Ten objects in name order: three tables, the full-text table, three indexes and three
    // triggers.
    EXPECT_EQ(columnOn(libraryPath(), schemaObjects),
        QStringList({ "table cards", "index cards_memory_card", "trigger cards_memory_delete",
            "table cards_memory_fts", "trigger cards_memory_insert", "trigger cards_memory_update",
            "index cards_project", "table links", "index links_project", "table projects" }));
    EXPECT_EQ(columnOn(libraryPath(), "PRAGMA user_version"), QStringList { "1" });
    // A new library has nothing to keep, so not even the backup folder is made.
    EXPECT_FALSE(QDir(backupFolder()).exists());
}

TEST_F(LibraryOpeningTest, ReopeningBacksUpAndIndexesOnlyCardsWithoutAMemoryRow)
{
    makeLibraryWithUnindexedCard();
    openStore().reset();
    // Reopening a version 1 library makes exactly one backup.
    EXPECT_EQ(filesIn(backupFolder()).size(), 1);
    // The rebuilt row holds the card id, its title and the notes value read from the JSON payload.
    EXPECT_EQ(columnOn(libraryPath(), "SELECT card_id || ' ' || title || ' ' || notes FROM cards_memory_fts"),
        QStringList { "C Lantern wick" });

    openStore().reset();
    // A third opening finds the row present and adds no second one.
    EXPECT_EQ(columnOn(libraryPath(), "SELECT count(*) FROM cards_memory_fts"), QStringList { "1" });
}

TEST_F(LibraryOpeningTest, HalfCreatedLibraryOfVersionZeroIsFinishedWithItsRowsKept)
{
    makeLibraryWithUnindexedCard();
    // Version 0 marks a library whose creation didn't finish, though its tables and rows exist.
    execOn(libraryPath(), "PRAGMA user_version = 0;");
    auto store = openStore();
    ASSERT_TRUE(store);
    EXPECT_EQ(columnOn(libraryPath(), "PRAGMA user_version"), QStringList { "1" });
    EXPECT_EQ(columnOn(libraryPath(), "SELECT title FROM cards"), QStringList { "Lantern" });
    EXPECT_FALSE(QDir(backupFolder()).exists()) << "a library without a version is not backed up";
}

TEST_F(LibraryOpeningTest, NewerLibraryOpensReadOnlyAndUnchangedAfterABackup)
{
    makeLibraryWithUnindexedCard();
    // Version 2 stands for a library from a newer build; the dropped trigger lets the test see
    // whether opening rewrote the schema.
    execOn(libraryPath(), "DROP TRIGGER cards_memory_delete; PRAGMA user_version = 2;");
    const QStringList before = columnOn(libraryPath(), "SELECT sql FROM sqlite_schema ORDER BY name");

    auto store = openStore();
    ASSERT_TRUE(store);
    EXPECT_TRUE(store->isReadOnly());
    EXPECT_EQ(filesIn(backupFolder()).size(), 1);
    // The schema, the empty memory table and the version are all as before: opening wrote nothing
    // to the library.
    EXPECT_EQ(columnOn(libraryPath(), "SELECT sql FROM sqlite_schema ORDER BY name"), before);
    EXPECT_EQ(columnOn(libraryPath(), "SELECT count(*) FROM cards_memory_fts"), QStringList { "0" });
    EXPECT_EQ(columnOn(libraryPath(), "PRAGMA user_version"), QStringList { "2" });

    // A read-only store can still make a backup on demand, adding a second file.
    auto backup = store->backupNow();
    ASSERT_TRUE(backup) << backup.error().description().toStdString();
    EXPECT_EQ(filesIn(backupFolder()).size(), 2);
}

TEST_F(LibraryOpeningTest, MemoryRowsFollowTheirCards)
{
    auto store = openStore();
    // A has notes and source text, B has a payload that isn't JSON, C has null notes, and A is
    // then replaced by INSERT OR REPLACE.
    execOn(libraryPath(),
        "INSERT INTO projects (id, name, created, updated) VALUES ('P', 'Deck', 0, 0);"
        "INSERT INTO cards (id, project_id, serial, title, body, doors, payload) VALUES"
        "  ('A', 'P', 1, 'Old', 'b', 'door one\ndoor two', "
        "'{\"notes\":\"n\",\"sourceDoc\":{\"text\":\"src\"}}'),"
        "  ('B', 'P', 2, 'Broken', 'b', '', 'not json'),"
        "  ('C', 'P', 3, 'Plain', 'b', '', '{\"notes\":null}');"
        "INSERT OR REPLACE INTO cards (id, project_id, serial, title, body, payload) VALUES ('A', 'P', 1, "
        "'New', 'b', '{}');");
    EXPECT_EQ(
        columnOn(libraryPath(),
            "SELECT card_id || '|' || title || '|' || notes || '|' || source_text FROM cards_memory_fts "
            "ORDER BY card_id"),
        QStringList({ "A|New||", "B|Broken||", "C|Plain||" }));

    // The project's cards go with it, and the delete trigger removes their memory rows.
    execOn(libraryPath(), "DELETE FROM projects WHERE id = 'P';");
    EXPECT_EQ(columnOn(libraryPath(), "SELECT count(*) FROM cards"), QStringList { "0" });
    EXPECT_EQ(columnOn(libraryPath(), "SELECT count(*) FROM cards_memory_fts"), QStringList { "0" });
}

// How a damaged or unusable library is met: the sentence the person reads, never a crash.
TEST_F(LibraryOpeningTest, DamagedLibrariesGiveTheirSentence)
{
    const auto writeFile = [](const QString& path, const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    // Builds a library of 300 cards with 500-character bodies; journal mode DELETE moves
    // everything out of the WAL into the main file, so reading that file captures the whole
    // database.
    const auto healthyBytes = [this]() {
        QTemporaryDir scratch;
        const QString path = scratch.filePath("Library.sqlite");
        {
            // The store is closed at the end of this scope, before execOn writes.
            auto store = ProjectStore::open(path, clock.function());
            EXPECT_TRUE(store);
        }
        execOn(path,
            "PRAGMA journal_mode = DELETE;"
            "INSERT INTO projects (id, name, created, updated) VALUES ('P', 'Deck', 0, 0);"
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
            "INSERT INTO cards (id, project_id, serial, title, body, payload) "
            "SELECT 'C' || i, 'P', i, 'title ' || i, printf('%.500c', 'x'), '{}' FROM n;");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    };
    const QByteArray healthy = healthyBytes();
    // Over 40 pages of 4096 bytes (163840 bytes), so the damage loop below reaches many pages.
    ASSERT_GT(healthy.size(), 40 * 4096);

    const QString damagedPrefix
        = "The library failed its integrity check. Your original library is preserved. "
          "Restore a backup before continuing. ";
    struct Case {
        const char* name;
        std::function<QString()> prepare; // gives the path to open
        QString sentenceStart;
    };
    const std::vector<Case> cases = {
        { "not an SQLite file",
            [&] {
                writeFile(libraryPath(), QByteArray("These are my notes, not a database.\n").repeated(200));
                return libraryPath();
            },
            "Library error: file is not a database" },
        { "truncated",
            [&] {
                // Keeps the first half of the file; opening must fail with SQLite's
                // malformed-image message.
                writeFile(libraryPath(), healthy.left(healthy.size() / 2));
                return libraryPath();
            },
            "Library error: database disk image is malformed" },
        { "damaged pages",
            [&] {
                QByteArray bytes = healthy;
                // Every other page from page 3 gets 200 bytes overwritten at offset 100, e.g.
                // bytes 12388 to 12587 first; page 0 stays intact, so the damage surfaces only in
                // the integrity check.
                for (qsizetype page = 3; page * 4096 < bytes.size(); page += 2)
                    bytes.replace(page * 4096 + 100, 200, QByteArray(200, '\xA5'));
                writeFile(libraryPath(), bytes);
                return libraryPath();
            },
            damagedPrefix },
        { "orphan rows",
            [&] {
                writeFile(libraryPath(), healthy);
                // With foreign keys off, deleting the projects leaves their cards as orphans for
                // the check to report.
                execOn(libraryPath(), "PRAGMA foreign_keys = OFF; DELETE FROM projects;");
                return libraryPath();
            },
            damagedPrefix + "Broken project relationships." },
        { "a directory",
            [&] {
                // A directory at the library path can't be opened as a database file.
                QDir(folder.path()).mkdir("Folder.sqlite");
                return folder.filePath("Folder.sqlite");
            },
            "Couldn't open the library: " },
        { "a folder that cannot be written", [] { return QStringLiteral("/proc/Library.sqlite"); },
            "Couldn't open the library: " },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the library and its WAL and shared-memory files, so nothing from the previous
        // case carries into this one.
        QFile::remove(libraryPath());
        QFile::remove(libraryPath() + "-wal");
        QFile::remove(libraryPath() + "-shm");
        auto store = ProjectStore::open(c.prepare(), clock.function());
        ASSERT_FALSE(store);
        const QString sentence = store.error().description();
        EXPECT_TRUE(sentence.startsWith(c.sentenceStart)) << sentence.toStdString();
    }
}

TEST_F(LibraryOpeningTest, LibraryPathComesFromTheEnvironmentFirst)
{
    // The environment variable's value is used as the library path.
    qputenv("QUILLHAVEN_LIBRARY", libraryPath().toUtf8());
    EXPECT_EQ(ProjectStore::configuredPath(), libraryPath());
    qunsetenv("QUILLHAVEN_LIBRARY");
    // Without it, the default path still ends in Library.sqlite; its folder isn't checked.
    EXPECT_TRUE(ProjectStore::configuredPath().endsWith("/Library.sqlite"));
}

} // namespace
} // namespace qh
