#pragma once

#include "Store/LibraryBackups.h"
#include "Store/SQLiteDB.h"
#include "Store/SerialQueue.h"
#include "Store/StoreError.h"
#include "Support/Expected.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

namespace qh {

// The library of all projects in one SQLite file: opening and checking it, backups.
// One worker thread owns the connection; every operation after opening runs there, the
// synchronous ones blocking their caller. They may be called from any thread but never
// from a job already on that thread (a background save's completion included).
class ProjectStore {
public:
    using Clock = LibraryBackups::Clock;

    static constexpr int schemaVersion = 1;
    static constexpr int backupLimit = LibraryBackups::limit;
    static constexpr qint64 backupInterval = LibraryBackups::intervalSeconds;

    // "Library.sqlite" in the program's data folder, which is created when missing.
    static QString defaultPath();
    // The path named by QUILLHAVEN_LIBRARY, else defaultPath().
    static QString configuredPath();

    // Opens or creates the library at path. An existing library is backed up first; a
    // library of a newer schema opens read-only and is left exactly as it is.
    static Expected<std::unique_ptr<ProjectStore>, StoreError> open(const QString& path, Clock clock = {});

    ~ProjectStore();
    ProjectStore(const ProjectStore&) = delete;
    ProjectStore& operator=(const ProjectStore&) = delete;

    const QString& path() const { return m_path; }
    bool isReadOnly() const { return m_readOnly; }
    QString backupDirectory() const { return LibraryBackups::directoryFor(m_path); }

    // A backup now, whatever the time since the last; gives its path.
    Expected<QString, StoreError> backupNow();
    // The sentence of the last failed automatic backup; nothing after a successful one.
    std::optional<QString> backupError();
    QDateTime lastBackup();

private:
    ProjectStore(QString path, SQLiteDB db, Clock clock);

    QString m_path;
    bool m_readOnly = false;
    // The members below belong to the queue's thread once open() has returned.
    std::unique_ptr<SQLiteDB> m_db;
    LibraryBackups m_backups;
    SerialQueue m_queue; // last: its thread stops before the connection closes
};

} // namespace qh
