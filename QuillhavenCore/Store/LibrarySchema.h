#pragma once

#include "Store/SQLiteDB.h"
#include "Store/StoreError.h"
#include "Support/Expected.h"

namespace qh {

// The tables of the library and the full-text table of card memory kept by triggers.
namespace LibrarySchema {

constexpr int version = 1;

// Refuses an SQLite without FTS5 or the JSON functions, which the library cannot live without.
Expected<void, StoreError> checkCapabilities(SQLiteDB& db);

// PRAGMA user_version; 0 when it cannot be read.
int userVersion(SQLiteDB& db);

// The three tables and their indexes, then user_version 1. Safe to run again.
Expected<void, StoreError> createTables(SQLiteDB& db);

// The full-text table, its triggers and a row for every card that has none, in one
// transaction. Runs at every writable opening.
Expected<void, StoreError> createFullText(SQLiteDB& db);

} // namespace LibrarySchema
} // namespace qh
