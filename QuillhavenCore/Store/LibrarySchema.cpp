#include "Store/LibrarySchema.h"

namespace qh::LibrarySchema {

namespace {

const char* const tables = R"sql(
CREATE TABLE IF NOT EXISTS projects (
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  created REAL NOT NULL,
  updated REAL NOT NULL,
  root_thought TEXT NOT NULL DEFAULT '',
  meta BLOB
);
CREATE TABLE IF NOT EXISTS cards (
  id TEXT PRIMARY KEY,
  project_id TEXT NOT NULL REFERENCES projects(id) ON DELETE CASCADE,
  serial INTEGER NOT NULL,
  title TEXT NOT NULL,
  body TEXT NOT NULL,
  doors TEXT NOT NULL DEFAULT '',
  kept INTEGER NOT NULL DEFAULT 0,
  payload BLOB NOT NULL
);
CREATE INDEX IF NOT EXISTS cards_project ON cards(project_id);
CREATE TABLE IF NOT EXISTS links (
  id TEXT PRIMARY KEY,
  project_id TEXT NOT NULL REFERENCES projects(id) ON DELETE CASCADE,
  payload BLOB NOT NULL
);
CREATE INDEX IF NOT EXISTS links_project ON links(project_id);
PRAGMA user_version = 1;
)sql";

// The memory row of a card row as the triggers and the backfill write it: notes and
// source text come out of the payload when it is JSON, else they are empty.
QByteArray memoryColumns(const char* row)
{
    return QByteArray(R"sql(%1.id, %1.project_id, %1.title, %1.body, %1.doors,
  CASE WHEN json_valid(%1.payload) THEN COALESCE(json_extract(%1.payload, '$.notes'), '') ELSE '' END,
  CASE WHEN json_valid(%1.payload) THEN COALESCE(json_extract(%1.payload, '$.sourceDoc.text'), '') ELSE '' END)sql")
        .replace("%1", row);
}

// The memory rows of one card id. The full-text table cannot look up its unindexed
// card_id column other than by reading every row, which made each card write cost a
// pass over the whole library; its content table, with an index on that column, finds
// them at once.
QByteArray memoryRowsOf(const char* id)
{
    return QByteArray("SELECT id FROM cards_memory_fts_content WHERE c0 = ") + id;
}

const QByteArray& fullText()
{
    static const QByteArray batch = QByteArray(R"sql(
CREATE VIRTUAL TABLE IF NOT EXISTS cards_memory_fts USING fts5(
  card_id UNINDEXED, project_id UNINDEXED, title, body, doors, notes, source_text,
  tokenize='unicode61 remove_diacritics 2'
);
CREATE INDEX IF NOT EXISTS cards_memory_card ON cards_memory_fts_content(c0);
DROP TRIGGER IF EXISTS cards_memory_insert;
CREATE TRIGGER cards_memory_insert AFTER INSERT ON cards BEGIN
  DELETE FROM cards_memory_fts WHERE rowid IN (@ROWS_OF_NEW);
  INSERT INTO cards_memory_fts(card_id, project_id, title, body, doors, notes, source_text)
  VALUES(@NEW_COLUMNS);
END;
DROP TRIGGER IF EXISTS cards_memory_update;
CREATE TRIGGER cards_memory_update AFTER UPDATE ON cards BEGIN
  DELETE FROM cards_memory_fts WHERE rowid IN (@ROWS_OF_OLD);
  INSERT INTO cards_memory_fts(card_id, project_id, title, body, doors, notes, source_text)
  VALUES(@NEW_COLUMNS);
END;
DROP TRIGGER IF EXISTS cards_memory_delete;
CREATE TRIGGER cards_memory_delete AFTER DELETE ON cards BEGIN
  DELETE FROM cards_memory_fts WHERE rowid IN (@ROWS_OF_OLD);
END;
INSERT INTO cards_memory_fts(card_id, project_id, title, body, doors, notes, source_text)
SELECT @CARD_COLUMNS
FROM cards c WHERE NOT EXISTS(SELECT 1 FROM cards_memory_fts_content f WHERE f.c0 = c.id);
)sql")
                                        .replace("@ROWS_OF_NEW", memoryRowsOf("new.id"))
                                        .replace("@ROWS_OF_OLD", memoryRowsOf("old.id"))
                                        .replace("@NEW_COLUMNS", memoryColumns("new"))
                                        .replace("@CARD_COLUMNS", memoryColumns("c"));
    return batch;
}

// Counts the rows a capability query gives; -1 when it cannot run.
int countRows(SQLiteDB& db, const char* sql)
{
    auto statement = db.prepare(sql);
    if (!statement || statement->bind({}).step() != SQLiteDB::Statement::Row)
        return -1;
    return int(statement->integer(0));
}

} // namespace

Expected<void, StoreError> checkCapabilities(SQLiteDB& db)
{
    if (countRows(db, "SELECT COUNT(*) FROM pragma_module_list WHERE name = 'fts5'") != 1)
        return Unexpected(StoreError::sql(
            QStringLiteral("This system's SQLite has no full-text search (FTS5), which the library needs.")));
    const char* functions = "SELECT COUNT(DISTINCT name) FROM pragma_function_list "
                            "WHERE name IN ('json', 'json_valid', 'json_extract', 'json_set')";
    if (countRows(db, functions) != 4)
        return Unexpected(StoreError::sql(
            QStringLiteral("This system's SQLite has no JSON functions, which the library needs.")));
    return {};
}

int userVersion(SQLiteDB& db)
{
    auto statement = db.prepare("PRAGMA user_version;");
    if (!statement || statement->bind({}).step() != SQLiteDB::Statement::Row)
        return 0;
    return int(statement->integer(0));
}

Expected<void, StoreError> createTables(SQLiteDB& db)
{
    return db.exec(tables);
}

Expected<void, StoreError> createFullText(SQLiteDB& db)
{
    // One transaction, so that a failure never leaves the cards without their triggers.
    if (auto began = db.exec("BEGIN IMMEDIATE;"); !began)
        return began;
    auto done = db.exec(fullText().constData());
    if (done)
        done = db.exec("COMMIT;");
    if (!done)
        (void)db.exec("ROLLBACK;");
    return done;
}

} // namespace qh::LibrarySchema
