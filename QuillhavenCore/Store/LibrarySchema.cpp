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
#define QH_MEMORY_COLUMNS(row)                                                                               \
    row ".id, " row ".project_id, " row ".title, " row ".body, " row ".doors,\n"                             \
        "  CASE WHEN json_valid(" row ".payload) THEN COALESCE(json_extract(" row                            \
        ".payload, '$.notes'), '') "                                                                         \
        "ELSE '' END,\n"                                                                                     \
        "  CASE WHEN json_valid(" row ".payload) THEN COALESCE(json_extract(" row                            \
        ".payload, '$.sourceDoc.text'), '') ELSE '' END"

#define QH_INSERT_MEMORY                                                                                     \
    "INSERT INTO cards_memory_fts(card_id, project_id, title, body, doors, notes, source_text)\n"

const char* const fullText
    = "CREATE VIRTUAL TABLE IF NOT EXISTS cards_memory_fts USING fts5(\n"
      "  card_id UNINDEXED, project_id UNINDEXED, title, body, doors, notes, source_text,\n"
      "  tokenize='unicode61 remove_diacritics 2'\n"
      ");\n"
      "CREATE TRIGGER IF NOT EXISTS cards_memory_insert AFTER INSERT ON cards BEGIN\n"
      "  DELETE FROM cards_memory_fts WHERE card_id = new.id;\n" QH_INSERT_MEMORY
      "  VALUES(" QH_MEMORY_COLUMNS(
          "new") ");\n"
                 "END;\n"
                 "CREATE TRIGGER IF NOT EXISTS cards_memory_update AFTER UPDATE ON cards BEGIN\n"
                 "  DELETE FROM cards_memory_fts WHERE card_id = old.id;\n" QH_INSERT_MEMORY
                 "  VALUES(" QH_MEMORY_COLUMNS(
                     "new") ");\n"
                            "END;\n"
                            "CREATE TRIGGER IF NOT EXISTS cards_memory_delete AFTER DELETE ON cards BEGIN\n"
                            "  DELETE FROM cards_memory_fts WHERE card_id = old.id;\n"
                            "END;\n" QH_INSERT_MEMORY
                            "SELECT " QH_MEMORY_COLUMNS("c") "\n"
                                                             "FROM cards c WHERE NOT EXISTS(SELECT 1 FROM "
                                                             "cards_memory_fts f WHERE f.card_id = c.id);\n";

#undef QH_INSERT_MEMORY
#undef QH_MEMORY_COLUMNS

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
    return db.exec(fullText);
}

} // namespace qh::LibrarySchema
