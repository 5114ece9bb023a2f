/*
 * Wraps the SQLite C API in owning handles and Expected results. open() applies the connection
 * settings, prepare() and cached() build Statements, and bind() with step() or run() drives them;
 * each failure becomes a StoreError that carries SQLite's message. Every handle is owned by a
 * unique_ptr, so an early return closes or finalizes it. checkIntegrity() and backup() are built
 * on the same pieces.
 */
#include "Store/SQLiteDB.h"

#include <QStringList>

#include <sqlite3.h>

namespace qh {

void SQLiteDB::Closer::operator()(sqlite3* db) const
{
    sqlite3_close_v2(db);
}

void SQLiteDB::Statement::Finalizer::operator()(sqlite3_stmt* stmt) const
{
    sqlite3_finalize(stmt);
}

Expected<SQLiteDB, StoreError> SQLiteDB::open(const QString& path)
{
    sqlite3* raw = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
    const int result = sqlite3_open_v2(path.toUtf8().constData(), &raw, flags, nullptr);
    // Wrapped before the result is checked, so that a handle SQLite returns even on failure is
    // closed when db goes out of scope.
    SQLiteDB db(raw);
    if (result != SQLITE_OK)
        return Unexpected(
            StoreError::open(raw ? db.errorMessage() : QString::fromUtf8(sqlite3_errstr(result))));
    // Milliseconds: a locked database is retried for up to five seconds before SQLITE_BUSY is
    // returned.
    sqlite3_busy_timeout(raw, 5000);
    for (const char* pragma :
        { "PRAGMA journal_mode=WAL;", "PRAGMA synchronous=NORMAL;", "PRAGMA foreign_keys=ON;" }) {
        if (auto done = db.exec(pragma); !done)
            return Unexpected(done.error());
    }
    return db;
}

QString SQLiteDB::errorMessage() const
{
    return QString::fromUtf8(sqlite3_errmsg(m_db.get()));
}

Expected<void, StoreError> SQLiteDB::exec(const char* sql)
{
    char* message = nullptr;
    if (sqlite3_exec(m_db.get(), sql, nullptr, nullptr, &message) == SQLITE_OK)
        return {};
    const QString text = message ? QString::fromUtf8(message) : QStringLiteral("unknown");
    // The message is allocated by SQLite and must be freed with sqlite3_free.
    sqlite3_free(message);
    return Unexpected(StoreError::sql(text));
}

Expected<SQLiteDB::Statement, StoreError> SQLiteDB::prepare(const char* sql)
{
    sqlite3_stmt* stmt = nullptr;
    // A length of -1 makes SQLite read the text up to its terminating zero.
    if (sqlite3_prepare_v2(m_db.get(), sql, -1, &stmt, nullptr) != SQLITE_OK) {
        // Finalizing here releases anything SQLite left in stmt; it does nothing when stmt is
        // null.
        sqlite3_finalize(stmt);
        return Unexpected(StoreError::sql(errorMessage()));
    }
    return Statement(stmt);
}

Expected<SQLiteDB::Statement*, StoreError> SQLiteDB::cached(const char* sql)
{
    const std::string key(sql);
    if (auto found = m_cached.find(key); found != m_cached.end())
        return &found->second;
    auto statement = prepare(sql);
    if (!statement)
        return Unexpected(statement.error());
    // Elements of an unordered_map keep their address when it rehashes, so earlier pointers stay
    // valid as statements are added.
    return &m_cached.emplace(key, std::move(*statement)).first->second;
}

Expected<void, StoreError> SQLiteDB::checkIntegrity()
{
    auto check = prepare("PRAGMA integrity_check");
    if (!check)
        return Unexpected(check.error());
    QStringList lines;
    check->bind({});
    int result;
    while ((result = check->step()) == Statement::Row)
        lines.append(check->text(0).value_or(QStringLiteral("Unknown error")));
    // A sound file yields exactly one row, "ok"; any other rows are joined into the error, one
    // problem per line.
    if (result != Statement::Done || lines != QStringList { QStringLiteral("ok") })
        return Unexpected(StoreError::damaged(lines.join(QLatin1Char('\n'))));

    auto foreignKeys = prepare("PRAGMA foreign_key_check");
    if (!foreignKeys)
        return Unexpected(foreignKeys.error());
    // foreign_key_check yields one row for each violation, so a first step that does not reach
    // Done means at least one broken reference.
    if (foreignKeys->bind({}).step() != Statement::Done)
        return Unexpected(StoreError::damaged(QStringLiteral("Broken project relationships.")));
    return {};
}

Expected<void, StoreError> SQLiteDB::backup(const QString& path)
{
    sqlite3* raw = nullptr;
    const int opened = sqlite3_open(path.toUtf8().constData(), &raw);
    // Owning the destination closes the backup file on every return.
    SQLiteDB destination(raw);
    if (opened != SQLITE_OK)
        return Unexpected(StoreError::sql(QStringLiteral("Couldn't open the backup file.")));
    sqlite3_backup* copy = sqlite3_backup_init(raw, "main", m_db.get(), "main");
    if (!copy)
        return Unexpected(StoreError::sql(QStringLiteral("Couldn't start the library backup.")));
    // A page count of -1 copies every page in a single step, so success is SQLITE_DONE.
    const int stepped = sqlite3_backup_step(copy, -1);
    // finish must run even after a failed step, to release the backup object.
    const int finished = sqlite3_backup_finish(copy);
    if (stepped != SQLITE_DONE || finished != SQLITE_OK)
        return Unexpected(
            StoreError::sql(QStringLiteral("Couldn't finish the library backup (%1).").arg(stepped)));
    return {};
}

SQLiteDB::Statement& SQLiteDB::Statement::bind(std::initializer_list<SQLiteValue> values)
{
    return bind(std::span<const SQLiteValue>(values.begin(), values.size()));
}

namespace {

struct Binder {
    sqlite3_stmt* stmt;
    int index;

    void operator()(std::monostate) const { sqlite3_bind_null(stmt, index); }
    void operator()(const QString& text) const
    {
        QByteArray utf8 = text.toUtf8();
        // Text ends at its first zero character, as a C string would.
        const qsizetype zero = utf8.indexOf('\0');
        const int length = int(zero < 0 ? utf8.size() : zero);
        // SQLITE_TRANSIENT makes SQLite copy the bytes, because utf8 is destroyed when this call
        // returns. For example, "a\0b" is bound with length 1, as "a".
        sqlite3_bind_text(stmt, index, utf8.constData(), length, SQLITE_TRANSIENT);
    }
    void operator()(double number) const { sqlite3_bind_double(stmt, index, number); }
    void operator()(qint64 number) const { sqlite3_bind_int64(stmt, index, number); }
    void operator()(bool flag) const { sqlite3_bind_int64(stmt, index, flag ? 1 : 0); }
    void operator()(const QByteArray& bytes) const
    {
        // A zero-length blob, not NULL, for an empty buffer.
        if (bytes.isEmpty())
            sqlite3_bind_zeroblob(stmt, index, 0);
        else
            sqlite3_bind_blob64(
                stmt, index, bytes.constData(), sqlite3_uint64(bytes.size()), SQLITE_TRANSIENT);
    }
};

} // namespace

SQLiteDB::Statement& SQLiteDB::Statement::bind(std::span<const SQLiteValue> values)
{
    sqlite3_stmt* stmt = m_stmt.get();
    // A reset comes first, because binding to a statement that is in the middle of a run fails.
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    // Parameter indexes start at 1 in SQLite.
    int index = 1;
    for (const SQLiteValue& value : values)
        std::visit(Binder { stmt, index++ }, value.storage());
    return *this;
}

int SQLiteDB::Statement::step()
{
    return sqlite3_step(m_stmt.get());
}

void SQLiteDB::Statement::reset()
{
    sqlite3_reset(m_stmt.get());
}

qint64 SQLiteDB::changes() const
{
    return sqlite3_changes64(m_db.get());
}

Expected<void, StoreError> SQLiteDB::Statement::run()
{
    const int result = step();
    // A Row also counts as success, and the statement is left on that row until the next bind or
    // reset.
    if (result == Row || result == Done)
        return {};
    return Unexpected(StoreError::sql(QStringLiteral("step %1").arg(result)));
}

std::optional<QString> SQLiteDB::Statement::text(int column) const
{
    const auto* chars = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt.get(), column));
    if (!chars)
        return std::nullopt;
    // The byte count from sqlite3_column_bytes is passed along, so a zero inside the text does not
    // cut it short.
    return QString::fromUtf8(chars, sqlite3_column_bytes(m_stmt.get(), column));
}

std::optional<QByteArray> SQLiteDB::Statement::blob(int column) const
{
    const auto* bytes = static_cast<const char*>(sqlite3_column_blob(m_stmt.get(), column));
    if (!bytes)
        return std::nullopt;
    return QByteArray(bytes, sqlite3_column_bytes(m_stmt.get(), column));
}

double SQLiteDB::Statement::real(int column) const
{
    return sqlite3_column_double(m_stmt.get(), column);
}

qint64 SQLiteDB::Statement::integer(int column) const
{
    return sqlite3_column_int64(m_stmt.get(), column);
}

bool SQLiteDB::Statement::isNull(int column) const
{
    return sqlite3_column_type(m_stmt.get(), column) == SQLITE_NULL;
}

} // namespace qh
