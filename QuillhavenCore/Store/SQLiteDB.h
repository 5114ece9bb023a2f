#pragma once

#include "Store/SQLiteValue.h"
#include "Store/StoreError.h"
#include "Support/Expected.h"

#include <QByteArray>
#include <QString>

#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

namespace qh {

// One connection to an SQLite file, opened with the library's settings: serialized
// threading, a 5 s busy time-out, WAL journal, synchronous NORMAL and foreign keys.
// The store keeps each connection on one thread; the layer takes no lock of its own.
class SQLiteDB {
public:
    // A prepared statement. Prepare, bind (which also resets), then run() for one step or
    // step() while rows come; bind again to start afresh. Must not outlive its connection.
    class Statement {
    public:
        static constexpr int Row = 100;
        static constexpr int Done = 101;

        // Resets the statement, clears every parameter, then binds the values by position.
        // Parameters past the end of the list stay NULL. Never fails: a wrong value shows
        // up when the statement runs.
        Statement& bind(std::initializer_list<SQLiteValue> values);
        Statement& bind(std::span<const SQLiteValue> values);

        // One step; a row or the end are success.
        Expected<void, StoreError> run();
        // One step, giving SQLite's result code (Row, Done or an error).
        int step();
        // Ends the current run without clearing the parameters. A statement left on a row
        // keeps its read open, so kept statements are reset once their rows are read.
        void reset();

        // Result columns of the current row; a NULL text or blob reads as nothing (SQLite
        // also reads an empty blob as NULL).
        std::optional<QString> text(int column) const;
        std::optional<QByteArray> blob(int column) const;
        double real(int column) const;
        qint64 integer(int column) const;
        bool isNull(int column) const;

        sqlite3_stmt* handle() const { return m_stmt.get(); }

    private:
        friend class SQLiteDB;
        struct Finalizer {
            void operator()(sqlite3_stmt* stmt) const;
        };
        explicit Statement(sqlite3_stmt* stmt)
            : m_stmt(stmt)
        {
        }
        std::unique_ptr<sqlite3_stmt, Finalizer> m_stmt;
    };

    static Expected<SQLiteDB, StoreError> open(const QString& path);

    // Runs SQL text of one or more statements; those before a failing one stay done.
    Expected<void, StoreError> exec(const char* sql);
    Expected<void, StoreError> exec(const QString& sql) { return exec(sql.toUtf8().constData()); }

    // Compiles the first statement of the text; the rest is ignored.
    Expected<Statement, StoreError> prepare(const char* sql);
    Expected<Statement, StoreError> prepare(const QString& sql) { return prepare(sql.toUtf8().constData()); }

    // The statement for this text, compiled on first use and kept with the connection,
    // for the statements a save runs every time. It stays valid until the connection
    // closes; the caller resets it when it leaves rows unread.
    Expected<Statement*, StoreError> cached(const char* sql);

    // The rows the last finished INSERT, UPDATE or DELETE of this connection changed.
    qint64 changes() const;

    // The integrity check, then the foreign-key check.
    Expected<void, StoreError> checkIntegrity();

    // Copies the whole database into the file at path through SQLite's online backup.
    Expected<void, StoreError> backup(const QString& path);

    QString errorMessage() const;
    sqlite3* handle() const { return m_db.get(); }

private:
    struct Closer {
        void operator()(sqlite3* db) const;
    };
    explicit SQLiteDB(sqlite3* db)
        : m_db(db)
    {
    }
    std::unique_ptr<sqlite3, Closer> m_db;
    std::unordered_map<std::string, Statement> m_cached; // after m_db: finalized before it closes
};

} // namespace qh
