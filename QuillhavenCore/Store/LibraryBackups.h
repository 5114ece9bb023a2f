#pragma once

#include "Store/SQLiteDB.h"
#include "Store/StoreError.h"
#include "Support/Expected.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

namespace qh {

// Rotating copies of the library in the folder beside it ("Library Backups" for
// "Library.sqlite"): a consistent copy through SQLite's online backup into a partial
// file, checked in a connection of its own, then moved to "Library-<seconds>-<UUID>.sqlite".
// The newest eight stay. Not thread-safe: the store calls it on its queue (or while opening).
class LibraryBackups {
public:
    using Clock = std::function<QDateTime()>;

    static constexpr int limit = 8;
    static constexpr qint64 intervalSeconds = 3600;

    LibraryBackups(QString libraryPath, Clock clock);

    // "<folder of the library>/<library name without extension> Backups".
    static QString directoryFor(const QString& libraryPath);
    QString directory() const { return directoryFor(m_libraryPath); }

    // A new backup of db now; gives the new file's path.
    Expected<QString, StoreError> make(SQLiteDB& db);

    // A backup when the last one is an hour old or older. Failures are kept in error().
    void makeIfDue(SQLiteDB& db);

    QDateTime lastBackup() const { return m_lastBackup; }
    const std::optional<QString>& error() const { return m_error; }

private:
    Expected<void, StoreError> createDirectory() const;
    void removeLeftoverPartials() const;
    Expected<void, StoreError> prune() const;

    QString m_libraryPath;
    Clock m_clock;
    QDateTime m_lastBackup; // invalid: never
    std::optional<QString> m_error;
};

} // namespace qh
