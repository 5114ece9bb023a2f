/*
 * Checks how the application model starts up over a library on disk, and how it recovers when that
 * library can't be used: which deck opens, which error sentence appears, and how unusable files
 * are set aside or replaced from a backup. Each test builds files in the fixture's temporary
 * folder, then calls start(), which waits for the worker unless told otherwise, and inspects
 * storeError, store, session and summaries. Recovery calls such as retryLibrary, startNewLibrary
 * and restoreLibraryBackup run on the worker, so each is followed by settle() before anything is
 * checked. Failing renames are injected through the fixture's renameFile or a Rename passed to
 * LibraryFiles::moveAside, so the rollback and split paths can be driven at will.
 */
#include "App/LibraryFiles.h"

#include "app/App/AppTestSupport.h"
#include "app/App/TestFiles.h"

#include "Session/ProjectSession.h"
#include "Store/LibraryBackups.h"

#include "core/Store/StoreTestSupport.h"

#include <QDir>
#include <QFile>

namespace qh::apptest {
namespace {

using sessiontest::settledDeck;

// Only regular files matching the glob, sorted by name, so a set-aside database comes before its
// "-shm" and then "-wal" companions; the order checks below rely on that sorting.
QStringList setAside(const QString& folder, const QString& pattern)
{
    return QDir(folder).entryList({ pattern }, QDir::Files, QDir::Name);
}

// Renames for real, except onto the names `refuses` accepts, which fail as a locked
// folder would.
LibraryFiles::Rename refusingOnto(std::function<bool(const QString&)> refuses)
{
    // The predicate is moved into the closure, so the returned Rename owns it. Only the
    // destination is tested, so a move away from a refused name still goes through.
    return [refuses = std::move(refuses)](const QString& from, const QString& to) -> Expected<void, QString> {
        if (refuses(to))
            return Unexpected(QStringLiteral("Permission denied"));
        return LibraryFiles::renameFile(from, to);
    };
}

// Each case starts from a reset model and an emptied folder, so nothing carries over between
// cases. An empty openDeck marks a case that must fail with an error beginning with errorStart,
// and with no store, session or summaries.
TEST_F(AppTest, StartUpOpensTheRightDeckOrSaysWhyItCant)
{
    const Project older = settledDeck("Older");
    Project newer = settledDeck("Newer");
    // Newer is sixty seconds later than Older, so when the remembered deck can't be found, the
    // case expects the more recently updated Newer to open.
    newer.updatedAt = older.updatedAt.addSecs(60);

    struct Case {
        const char* name;
        std::function<void()> prepare;
        QString openDeck; // empty: no session
        QString errorStart;
    };
    const std::vector<Case> cases = {
        { "empty library", [] {}, "New project", {} },
        { "remembered deck",
            [&] {
                seed({ older, newer });
                SettingsStore(folder.filePath("Settings.json"), {}).setLastProject(older.id);
            },
            "Older", {} },
        { "remembered deck in lower case",
            [&] {
                seed({ older, newer });
                // The id is written through the plain setter, in lower case and without braces, so
                // this case expects the lookup to match ids regardless of case.
                SettingsStore(folder.filePath("Settings.json"), {})
                    .set("lastProject", older.id.toString(QUuid::WithoutBraces).toLower());
            },
            "Older", {} },
        { "remembered deck deleted",
            [&] {
                seed({ older, newer });
                // A fresh random id names no stored deck, so the model has to fall back to another
                // deck.
                SettingsStore(folder.filePath("Settings.json"), {}).setLastProject(QUuid::createUuid());
            },
            "Newer", {} },
        { "damaged",
            [&] {
                seed({ older });
                // With foreign keys off, the delete leaves the deck's dependent rows behind; the
                // case expects the result to fail the integrity check.
                storetest::execOn(libraryPath(), "PRAGMA foreign_keys = OFF; DELETE FROM projects;");
            },
            {}, "The library failed its integrity check. Your original library is preserved." },
        { "newer schema",
            [&] {
                seed({ older });
                // Only the schema version number is raised; the case expects the deck to open with
                // no error all the same.
                storetest::execOn(libraryPath(), "PRAGMA user_version = 2;");
            },
            "Older", {} },
        { "library path a directory", [&] { QDir(folder.path()).mkdir("Library.sqlite"); }, {},
            "Couldn't open the library: " },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The model is reset first so nothing still holds the library open while its folder is
        // removed and made again.
        app.reset();
        QDir(folder.path()).removeRecursively();
        QDir().mkpath(folder.path());
        c.prepare();
        AppModel& model = start();
        if (c.openDeck.isEmpty()) {
            ASSERT_TRUE(model.storeError());
            EXPECT_TRUE(model.storeError()->startsWith(c.errorStart)) << model.storeError()->toStdString();
            EXPECT_EQ(model.store(), nullptr);
            EXPECT_EQ(model.session(), nullptr);
            EXPECT_TRUE(model.summaries().isEmpty());
            continue;
        }
        EXPECT_FALSE(model.storeError());
        ASSERT_NE(model.session(), nullptr);
        EXPECT_EQ(model.session()->project().name, c.openDeck);
        // The setting is compared with the upper-case, brace-less form of the open deck's id, so
        // even the lower-case remembered id is expected to be stored back in upper case.
        const QString stored = model.settings().value("lastProject").toString();
        EXPECT_EQ(stored, model.session()->project().id.toString(QUuid::WithoutBraces).toUpper());
        // The dealer lenses live beside the library.
        EXPECT_EQ(QFileInfo(model.dealers().path()).absolutePath(), QFileInfo(libraryPath()).absolutePath());
    }
}

// With brandExport set, start() works on a fresh library under the system temp folder, so the
// seeded "Mine" doesn't appear and a new project opens. The dealer lenses still come from the
// configured folder.
TEST_F(AppTest, BrandExportUsesAFreshLibraryButTheDealersOfTheConfiguredOne)
{
    seed({ settledDeck("Mine") });
    AppModel& first = start(true);
    const QString firstPath = first.libraryPath();
    EXPECT_NE(firstPath, libraryPath());
    EXPECT_TRUE(firstPath.startsWith(QDir::tempPath()));
    ASSERT_NE(first.session(), nullptr);
    EXPECT_EQ(first.session()->project().name, "New project");
    EXPECT_EQ(QFileInfo(first.dealers().path()).absolutePath(), QFileInfo(libraryPath()).absolutePath());
    // Each brand-export start gets its own fresh path. Both temporary libraries lie outside the
    // fixture folder, so they are removed by hand; app->libraryPath() is the second one.
    EXPECT_NE(start(true).libraryPath(), firstPath);
    LibraryFiles::removeAll(firstPath);
    LibraryFiles::removeAll(app->libraryPath());
}

// A directory named Library.sqlite stops the library from opening. Retrying while it is still
// there keeps an error, and once it is gone a retry opens a fresh library with a new project.
TEST_F(AppTest, TryAgainReplacesTheSentenceOrOpensTheLibrary)
{
    QDir(folder.path()).mkdir("Library.sqlite");
    AppModel& model = start();
    ASSERT_TRUE(model.storeError());
    model.retryLibrary();
    settle();
    EXPECT_TRUE(model.storeError());
    EXPECT_EQ(model.session(), nullptr);

    QDir(folder.path()).rmdir("Library.sqlite");
    model.retryLibrary();
    settle();
    EXPECT_FALSE(model.storeError());
    ASSERT_NE(model.session(), nullptr);
    EXPECT_EQ(model.session()->project().name, "New project");
}

// Runs once with the database alone and once with its "-wal" and "-shm" companions, checking that
// all of them are set aside under one shared name.
TEST_F(AppTest, NewLibrarySetsTheOldFilesAsideAsOne)
{
    for (const bool companions : { false, true }) {
        SCOPED_TRACE(companions ? "with companions" : "alone");
        app.reset();
        QDir(folder.path()).removeRecursively();
        QDir().mkpath(folder.path());
        const auto write = [&](const QString& path, const QByteArray& bytes) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        };
        // "not a database" repeated 100 times gives 1400 bytes that aren't a database, so the
        // first start fails with an error.
        write(libraryPath(), QByteArray("not a database").repeated(100));
        AppModel& model = start();
        ASSERT_TRUE(model.storeError());
        if (companions) {
            // The companions are written after the failed start, so they are in place when
            // startNewLibrary moves files aside.
            write(libraryPath() + "-wal", "log");
            write(libraryPath() + "-shm", "index");
        }
        model.startNewLibrary();
        settle();

        EXPECT_FALSE(model.storeError());
        ASSERT_NE(model.session(), nullptr);
        EXPECT_EQ(model.session()->project().name, "New project");
        const QStringList aside = setAside(folder.path(), "Library (set aside *");
        ASSERT_EQ(aside.size(), companions ? 3 : 1) << aside.join(", ").toStdString();
        // The set-aside name carries a date, a dotted time and 36 upper-case hex digits or
        // hyphens, so two set-asides never share a name.
        EXPECT_TRUE(QRegularExpression(
            R"(^Library \(set aside \d{4}-\d\d-\d\d at \d\d\.\d\d\.\d\d-[0-9A-F-]{36}\)\.sqlite$)")
                        .match(aside.first())
                        .hasMatch())
            << aside.first().toStdString();
        if (companions) {
            EXPECT_EQ(aside.at(1), aside.first() + "-shm");
            EXPECT_EQ(aside.at(2), aside.first() + "-wal");
        }
    }
}

// With a working library open, startNewLibrary must leave the file in place and set nothing aside.
TEST_F(AppTest, AnOpenLibraryIsNeverSetAside)
{
    AppModel& model = start();
    ASSERT_FALSE(model.storeError());
    model.startNewLibrary();
    settle();
    EXPECT_TRUE(setAside(folder.path(), "Library (set aside *").isEmpty());
    EXPECT_TRUE(QFileInfo::exists(libraryPath()));
    EXPECT_FALSE(model.storeError());
}

// A database set aside without its log would lose the writes the log holds; when a
// companion can't follow, what moved goes back.
TEST_F(AppTest, MovingALibraryAsideIsAllOrNothing)
{
    const QString target = folder.filePath("Aside.sqlite");
    for (const QString& suffix : LibraryFiles::suffixes()) {
        QFile file(libraryPath() + suffix);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(suffix.toUtf8() + "data");
    }
    // An existing file at the log's destination makes that single rename fail, partway through the
    // move.
    QFile blocker(target + "-wal");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    const auto moved = LibraryFiles::moveAside(libraryPath(), target);
    // The failed move must undo what it already did: every file is back under its own name, and
    // nothing is left at the target.
    EXPECT_FALSE(moved);
    for (const QString& suffix : LibraryFiles::suffixes())
        EXPECT_TRUE(QFile::exists(libraryPath() + suffix)) << suffix.toStdString();
    EXPECT_FALSE(QFile::exists(target));

    // With the blocker gone, the same call moves all three files.
    QFile::remove(target + "-wal");
    EXPECT_TRUE(LibraryFiles::moveAside(libraryPath(), target));
    for (const QString& suffix : LibraryFiles::suffixes()) {
        EXPECT_FALSE(QFile::exists(libraryPath() + suffix));
        EXPECT_TRUE(QFile::exists(target + suffix));
    }
}

// Putting a file back can fail too; then the library is split between two names, and
// the sentence is the only map the person has to put it together again.
TEST_F(AppTest, MovingBackThatFailsSaysWhereEachFileIs)
{
    const QString target = folder.filePath("Aside.sqlite");
    // The split sentence names the folder in native separators; the ending switches between
    // singular and plural with the number of files left moved.
    const QString split
        = QStringLiteral("Permission denied. Not everything already moved could be put back, so the "
                         "library is now split between two names in the folder \"%1\": ")
              .arg(QDir::toNativeSeparators(folder.path()));
    const QString oneMoved
        = " Nothing was deleted: rename the moved file back to its old name before trying again.";
    const QString twoMoved
        = " Nothing was deleted: rename the moved files back to their old names before trying again.";

    struct Case {
        const char* name;
        QStringList present; // suffixes of the files there before the move
        QStringList refused; // names no rename may land on
        QStringList leftAside; // suffixes found under the target afterwards
        QString error;
    };
    const QString lib = libraryPath();
    // Names in refused block moves onto the target, which fail the move, or moves back onto the
    // library, which fail the rollback. For example, in "the log can't move, the database can't
    // come back" the database moves, the log is refused, and putting the database back onto lib is
    // refused too. So only "" stays under the target.
    const std::vector<Case> cases = {
        { "the database can't move", { "", "-wal", "-shm" }, { target }, {}, "Permission denied" },
        { "the index can't move, both files come back", { "", "-wal", "-shm" }, { target + "-shm" }, {},
            "Permission denied" },
        { "the log can't move, the database can't come back", { "", "-wal", "-shm" },
            { target + "-wal", lib }, { "" },
            split
                + "\"Library.sqlite\" is now named \"Aside.sqlite\"; \"Library.sqlite-wal\" and "
                  "\"Library.sqlite-shm\" kept their names."
                + oneMoved },
        { "the index can't move, only the log can't come back", { "", "-wal", "-shm" },
            { target + "-shm", lib + "-wal" }, { "-wal" },
            split
                + "\"Library.sqlite-wal\" is now named \"Aside.sqlite-wal\"; \"Library.sqlite\" and "
                  "\"Library.sqlite-shm\" kept their names."
                + oneMoved },
        { "the index can't move, neither file comes back", { "", "-wal", "-shm" },
            { target + "-shm", lib, lib + "-wal" }, { "", "-wal" },
            split
                + "\"Library.sqlite\" is now named \"Aside.sqlite\", and \"Library.sqlite-wal\" is now named "
                  "\"Aside.sqlite-wal\"; \"Library.sqlite-shm\" kept its name."
                + twoMoved },
        { "no index; the log can't move, the database can't come back", { "", "-wal" },
            { target + "-wal", lib }, { "" },
            split + "\"Library.sqlite\" is now named \"Aside.sqlite\"; \"Library.sqlite-wal\" kept its name."
                + oneMoved },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // removeAll on both names clears every suffix left by the previous case.
        LibraryFiles::removeAll(lib);
        LibraryFiles::removeAll(target);
        for (const QString& suffix : c.present)
            plantFile(lib + suffix, suffix.toUtf8() + "data");

        // Moves are expected in the order database, log, index; the cases' refusals and leftAside
        // lists follow that order.
        const auto moved = LibraryFiles::moveAside(
            lib, target, refusingOnto([&](const QString& to) { return c.refused.contains(to); }));
        ASSERT_FALSE(moved);
        EXPECT_EQ(moved.error(), c.error);
        // Each suffix must be under exactly one of the two names: the target if it was left aside,
        // the library otherwise. It keeps its planted bytes, or is expected to read empty when it
        // was never planted.
        for (const QString& suffix : LibraryFiles::suffixes()) {
            SCOPED_TRACE(suffix.toStdString());
            const bool aside = c.leftAside.contains(suffix);
            const QString there = aside ? target + suffix : lib + suffix;
            const QString notThere = aside ? lib + suffix : target + suffix;
            EXPECT_EQ(fileBytes(there), c.present.contains(suffix) ? suffix.toUtf8() + "data" : QByteArray());
            EXPECT_FALSE(QFile::exists(notThere));
        }
    }
}

TEST_F(AppTest, ANewLibraryLeftSplitIsNotOpenedAndTheSentenceSaysWhere)
{
    plantFile(libraryPath(), QByteArray("not a database").repeated(100));
    // Set before start so the environment takes it up. The database and log move and the index is
    // refused; the log comes back, but the database can't return onto libraryPath. So only the
    // database stays aside.
    renameFile = refusingOnto([&](const QString& to) {
        return to == libraryPath() || (to.contains("(set aside ") && to.endsWith("-shm"));
    });
    AppModel& model = start();
    ASSERT_TRUE(model.storeError());
    plantFile(libraryPath() + "-wal", "log");
    plantFile(libraryPath() + "-shm", "index");

    model.startNewLibrary();
    settle();
    const QStringList aside = setAside(folder.path(), "Library (set aside *");
    ASSERT_EQ(aside.size(), 1) << aside.join(", ").toStdString();
    ASSERT_TRUE(model.storeError());
    EXPECT_EQ(*model.storeError(),
        QStringLiteral(
            "Couldn't preserve the existing library: Permission denied. Not everything already moved "
            "could be put back, so the library is now split between two names in the folder \"%1\": "
            "\"Library.sqlite\" is now named \"%2\"; \"Library.sqlite-wal\" and \"Library.sqlite-shm\" "
            "kept their names. Nothing was deleted: rename the moved file back to its old name before "
            "trying again.")
            .arg(QDir::toNativeSeparators(folder.path()), aside.first()));
    // No fresh library beside the stray log: the files stay as the sentence says.
    EXPECT_EQ(model.store(), nullptr);
    // With the database left aside, no new database is created beside the stray log and index.
    EXPECT_FALSE(QFile::exists(libraryPath()));
    EXPECT_EQ(fileBytes(libraryPath() + "-wal"), "log");
    EXPECT_EQ(fileBytes(libraryPath() + "-shm"), "index");
}

TEST_F(AppTest, RestoringABackupChecksItAndSetsTheLibraryAside)
{
    const QString backups = folder.filePath("Saved");
    QDir().mkpath(backups);
    const QString good = backups + "/good.sqlite";
    const QString newer = backups + "/newer.sqlite";
    const QString damaged = backups + "/damaged.sqlite";
    // The good backup is written off the GUI thread, like the fixture's seed.
    ASSERT_TRUE(sessiontest::offGuiThread([&] {
        auto store = ProjectStore::open(good);
        return store && (*store)->save(settledDeck("Restored"));
    }));
    // The truncating checkpoint writes the log into the database file, so copying that one file
    // carries the saved deck.
    storetest::execOn(good, "PRAGMA wal_checkpoint(TRUNCATE);");
    QFile::copy(good, newer);
    storetest::execOn(newer, "PRAGMA user_version = 2;");
    QFile::copy(good, damaged);
    storetest::execOn(damaged, "PRAGMA foreign_keys = OFF; DELETE FROM projects;");

    struct Case {
        QString backup;
        QString errorStart; // empty: restored
    };
    const std::vector<Case> cases = {
        { newer, "Couldn't restore the backup: This library was saved by a newer version of Quillhaven." },
        { damaged, "Couldn't restore the backup: The library failed its integrity check." },
        { good, {} },
    };
    // A directory first makes the start fail; it is then replaced by a junk file and retried, so a
    // real but unusable library sits there for the restore to set aside.
    QDir(folder.path()).mkdir("Library.sqlite");
    AppModel& model = start();
    ASSERT_TRUE(model.storeError());
    QDir(folder.path()).rmdir("Library.sqlite");
    {
        QFile notALibrary(libraryPath());
        ASSERT_TRUE(notALibrary.open(QIODevice::WriteOnly));
        notALibrary.write(QByteArray("not a database").repeated(100));
    }
    model.retryLibrary();
    settle();
    ASSERT_TRUE(model.storeError());

    // The failing backups come first and the good one last, so exactly one "before restore" file
    // is expected once the good restore succeeds.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.backup.toStdString());
        // Answers the backup chooser the restore opens.
        prompts.backup = c.backup;
        model.restoreLibraryBackup();
        settle();
        // The staging copy and its backups go in every case.
        EXPECT_TRUE(setAside(folder.path(), "Restore-*").isEmpty());
        EXPECT_TRUE(QDir(folder.path()).entryList({ "Restore-*" }, QDir::Dirs).isEmpty());
        if (!c.errorStart.isEmpty()) {
            ASSERT_TRUE(model.storeError());
            EXPECT_TRUE(model.storeError()->startsWith(c.errorStart)) << model.storeError()->toStdString();
            continue;
        }
        EXPECT_FALSE(model.storeError());
        ASSERT_NE(model.session(), nullptr);
        EXPECT_EQ(model.session()->project().name, "Restored");
        EXPECT_EQ(setAside(folder.path(), "Library (before restore *").size(), 1);
    }
    // The first chooser opened in the backup directory belonging to the configured library.
    EXPECT_EQ(prompts.backupFolders.value(0), LibraryBackups::directoryFor(libraryPath()));
}

TEST_F(AppTest, ShowsTheBackupsFolderOfTheLibrary)
{
    AppModel& model = start();
    model.revealBackups();
    // The folder shown is the open store's own backup directory.
    EXPECT_EQ(prompts.shownFolders, QStringList { model.store()->backupDirectory() });
}

// A deck that needs a model or the thinking settings asks the shell for that page.
TEST_F(AppTest, ADeckAsksForTheSettingsPageItNeeds)
{
    AppModel& model = start();
    QList<SettingsTab> asked;
    QObject::connect(&model, &AppModel::settingsRequested, [&](SettingsTab tab) { asked.append(tab); });
    model.openSettings(SessionHost::SettingsPage::Model);
    model.openSettings(SessionHost::SettingsPage::Thinking);
    // The settings pages map one to one to shell tabs. The requests are checked without settle(),
    // so they are expected to arrive at once, in the order asked.
    EXPECT_EQ(asked, (QList<SettingsTab> { SettingsTab::Model, SettingsTab::Thinking }));
}

} // namespace
} // namespace qh::apptest
