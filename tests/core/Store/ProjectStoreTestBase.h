/*
 * Shared fixture for the ProjectStore tests: a temporary folder holding the library file and its
 * backup folder, a manual clock handed to the store, and helpers that save, reopen, and read or
 * write the file with raw SQL. SetUp opens the store through reopen, which tests also call to
 * close and reopen the same file.
 */
#pragma once

#include "Store/ProjectStore.h"

#include "core/Store/StoreTestSupport.h"
#include "core/TestDecks.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace qh::storetest {

using namespace test;

class ProjectStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        reopen();
    }

    void reopen()
    {
        // The old store is released before the new one opens the file.
        store.reset();
        auto opened = ProjectStore::open(libraryPath(), clock.function());
        ASSERT_TRUE(opened) << opened.error().description().toStdString();
        store = std::move(*opened);
    }

    void saveOrFail(const Project& project)
    {
        auto saved = store->save(project);
        ASSERT_TRUE(saved) << saved.error().description().toStdString();
    }

    QString libraryPath() const { return folder.filePath("Library.sqlite"); }
    QString backupFolder() const { return folder.filePath("Library Backups"); }
    // column and exec go straight to the file through the support helpers, outside the store.
    QStringList column(const char* sql) const { return columnOn(libraryPath(), sql); }
    void exec(const char* sql) const { execOn(libraryPath(), sql); }

    // Counts every card row written or deleted from now on.
    void countCardWrites() const
    {
        // The triggers live in the file itself, so they stay across reopen and log writes made by
        // any connection.
        exec("CREATE TABLE card_writes (id TEXT, what TEXT);"
             "CREATE TRIGGER count_insert AFTER INSERT ON cards BEGIN "
             "  INSERT INTO card_writes VALUES (new.id, 'write'); END;"
             "CREATE TRIGGER count_update AFTER UPDATE ON cards BEGIN "
             "  INSERT INTO card_writes VALUES (new.id, 'write'); END;"
             "CREATE TRIGGER count_delete AFTER DELETE ON cards BEGIN "
             "  INSERT INTO card_writes VALUES (old.id, 'delete'); END;");
    }
    QStringList cardWrites() const
    {
        // rowid order is the order in which the writes happened.
        return column("SELECT what || ' ' || id FROM card_writes ORDER BY rowid");
    }

    QTemporaryDir folder;
    ManualClock clock;
    std::unique_ptr<ProjectStore> store;
};

} // namespace qh::storetest
