#pragma once

#include "Model/Project.h"
#include "Store/CardSearchHit.h"
#include "Store/InvestedCard.h"
#include "Store/LibraryBackups.h"
#include "Store/LibrarySearch.h"
#include "Store/ProjectMeta.h"
#include "Store/ProjectSummary.h"
#include "Store/ProjectWriter.h"
#include "Store/SQLiteDB.h"
#include "Store/SerialQueue.h"
#include "Store/StoreError.h"
#include "Support/Expected.h"

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QSet>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace qh {

// The library of all projects in one SQLite file: loading, saving (synchronous and in
// the background), the project list, search, backups and integrity.
//
// One worker thread owns the connection; every operation after opening runs there, the
// synchronous ones blocking their caller. They may be called from any thread but never
// from a job already on that thread (a background save's completion included): that is
// refused loudly. Nor may the synchronous ones run on the program's GUI thread once its
// ThreadGuard is installed; the marks a load leaves (`unreadableCount`, `isIncomplete`)
// are read without waiting, from any thread. Reads never fail (trouble gives fewer results); writes give a
// StoreError whose sentence callers show unchanged.
class ProjectStore {
public:
    using Clock = LibraryBackups::Clock;
    using Meta = ProjectMeta;
    using Completion = std::function<void(std::optional<StoreError>)>;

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

    // Every project, most recently updated first.
    QList<ProjectSummary> summaries();
    // The same, queued behind the writes already queued; completion runs once, on the
    // store's thread.
    void summariesInBackground(std::function<void(QList<ProjectSummary>)> completion);

    // The project, repaired; nothing when the library has no such project. Card and link
    // rows that do not decode are left out and kept in the file by later saves; a deck
    // whose meta or rows could not be read is marked incomplete and will not be saved.
    std::optional<Project> load(const QUuid& id);
    int unreadableCount(const QUuid& id);
    bool isIncomplete(const QUuid& id);

    // One transaction that rewrites only the rows that changed.
    Expected<void, StoreError> save(const Project& project);
    // The same, queued; completion runs once, on the store's thread.
    void saveInBackground(const Project& project, Completion completion);
    // Only the camera inside the stored meta.
    void saveCameraInBackground(const Camera& camera, const QUuid& projectID, Completion completion);
    // Backs the library up first and deletes nothing when that fails.
    Expected<void, StoreError> remove(const QUuid& id);
    Expected<void, StoreError> rename(const QUuid& id, const QString& name);
    // Rewrites every project that refers to build snapshots without those references,
    // newest first, stopping at the first failure. One job per step, so saves may run
    // between them.
    Expected<void, StoreError> clearBuildSnapshots();

    // Cards of any project whose text matches the query, best first.
    QList<CardSearchHit> search(const QString& query, int limit);
    // The same without the cards of `excluding`; a cancelled token stops the query.
    QList<CardSearchHit> search(
        const QString& query, int limit, const QUuid& excluding, const CancellationToken& cancel);
    // The invested cards of every other project, most recently updated project first.
    QList<InvestedCard> investedCards(const QUuid& excluding, int limit);

    // A backup now, whatever the time since the last; gives its path.
    Expected<QString, StoreError> backupNow();
    // The sentence of the last failed automatic backup; nothing after a successful one.
    std::optional<QString> backupError();
    QDateTime lastBackup();

private:
    // Meta keys that did not decode: their stored JSON, and the value the loaded project
    // had in their place, which a save must still find there to put the stored JSON back.
    struct PreservedMeta {
        QJsonObject stored;
        QJsonObject loaded;
    };

    ProjectStore(QString path, SQLiteDB db, Clock clock);

    QList<ProjectSummary> summariesOnQueue();
    std::optional<Project> loadOnQueue(const QUuid& id);
    void rememberUndecodableMeta(const Project& project, const QJsonObject& undecodable);
    Expected<void, StoreError> saveOnQueue(const Project& project);
    Expected<QByteArray, StoreError> encodeMeta(const QUuid& id, const ProjectMeta& fields) const;

    QString m_path;
    bool m_readOnly = false;
    // Everything below belongs to the queue's thread once open() has returned.
    std::unique_ptr<SQLiteDB> m_db;
    LibraryBackups m_backups;
    // What loads found missing or unreadable: written on the queue's thread, read from any
    // thread without waiting for the queue.
    mutable std::mutex m_marksMutex;
    QHash<QUuid, ProjectWriter::UnreadableRows> m_unreadable;
    QSet<QUuid> m_incomplete;
    QHash<QUuid, PreservedMeta> m_preservedMeta;
    ProjectWriter m_writer { *m_db };
    LibrarySearch m_search { *m_db };
    SerialQueue m_queue; // last: its thread stops before anything its jobs use goes
};

} // namespace qh
