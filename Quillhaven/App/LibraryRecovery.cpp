/*
 * Sets the library aside, restores a chosen backup, makes backups and reads the last backup error,
 * running the slow work on LibraryJobs' worker. restoreFrom checks a backup by opening a staging
 * copy of it and making a fresh backup from that copy, then moves the library aside and copies
 * that backup into its place. A StagingCopy removes the staging files and their backups folder on
 * every path out of restoreFrom.
 */
#include "App/LibraryRecovery.h"

#include "App/AppPrompts.h"
#include "App/LibraryJobs.h"
#include "Store/LibraryBackups.h"
#include "Store/ProjectStore.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QUuid>

namespace qh {

namespace {

// The UUID is upper case without braces, so two names made in the same second still differ.
QString freshUuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

// Removes a copy of a library, its companions and its backups folder when it goes.
class StagingCopy {
public:
    explicit StagingCopy(QString path)
        : m_path(std::move(path))
    {
    }
    ~StagingCopy()
    {
        // This runs on every return from restoreFrom, failures included, and removes the
        // companions and the backups folder along with the copy.
        LibraryFiles::removeAll(m_path);
        QDir(LibraryBackups::directoryFor(m_path)).removeRecursively();
    }
    StagingCopy(const StagingCopy&) = delete;
    StagingCopy& operator=(const StagingCopy&) = delete;
    const QString& path() const { return m_path; }

private:
    QString m_path;
};

Expected<void, QString> copyFile(const QString& from, const QString& to)
{
    QFile file(from);
    if (!file.copy(to))
        return Unexpected(file.errorString());
    return {};
}

// Checks the chosen backup on a copy of its own, then sets the library aside and puts the
// checked copy's backup in its place.
Expected<void, QString> restoreFrom(
    const QString& chosen, const QString& library, const LibraryFiles::Rename& rename)
{
    const QDir folder = QFileInfo(library).dir();
    const StagingCopy staging(folder.filePath(QStringLiteral("Restore-%1.sqlite").arg(freshUuid())));
    // Only the copy is opened, so the chosen backup file itself is never changed.
    if (auto copied = copyFile(chosen, staging.path()); !copied)
        return copied;
    QString backup;
    {
        // The opened store lives only inside this block, so it goes out of scope before the
        // library is touched.
        auto opened = ProjectStore::open(staging.path());
        if (!opened)
            return Unexpected(opened.error().description());
        // A store opened read-only is refused as a newer library, before anything is moved.
        if ((*opened)->isReadOnly())
            return Unexpected(StoreError::newerLibrary().description());
        // backupNow's result is used as the path of the new backup, which is copied into place
        // below.
        auto checked = (*opened)->backupNow();
        if (!checked)
            return Unexpected(checked.error().description());
        backup = *checked;
    }
    const QString aside
        = folder.filePath(QStringLiteral("Library (before restore %1).sqlite").arg(freshUuid()));
    // If setting the library aside fails, the library stays where it was and nothing is copied.
    if (auto moved = LibraryFiles::moveAside(library, aside, rename); !moved)
        return moved;
    // The copy happens before `staging` goes out of scope.
    return copyFile(backup, library);
}

} // namespace

LibraryRecovery::LibraryRecovery(
    LibraryJobs& jobs, AppPrompts& prompts, QString libraryPath, LibraryFiles::Rename renameFile)
    : m_jobs(jobs)
    , m_prompts(prompts)
    , m_libraryPath(std::move(libraryPath))
    , m_renameFile(std::move(renameFile))
{
}

std::optional<QString> LibraryRecovery::setAside() const
{
    const QFileInfo library(m_libraryPath);
    // The target is named "<library base name> (set aside yyyy-MM-dd at HH.mm.ss-<UUID>).sqlite"
    // beside the library.
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd 'at' HH.mm.ss"));
    const QString target = library.dir().filePath(
        QStringLiteral("%1 (set aside %2-%3).sqlite").arg(library.completeBaseName(), stamp, freshUuid()));
    if (auto moved = LibraryFiles::moveAside(m_libraryPath, target, m_renameFile); !moved)
        return QStringLiteral("Couldn't preserve the existing library: ") + moved.error();
    return std::nullopt;
}

void LibraryRecovery::restoreBackup(std::function<void(std::optional<QString> error)> done)
{
    const auto chosen = m_prompts.chooseBackup(LibraryBackups::directoryFor(m_libraryPath));
    // If the person cancels the choice, this returns without calling `done`.
    if (!chosen)
        return;
    m_jobs.run([chosen = *chosen, library = m_libraryPath, rename = m_renameFile](
                   LibraryJobs::Worker&) { return restoreFrom(chosen, library, rename); },
        [done = std::move(done)](const Expected<void, QString>& restored) {
            if (!restored)
                done(QStringLiteral("Couldn't restore the backup: ") + restored.error());
            else
                done(std::nullopt);
        });
}

void LibraryRecovery::backUp(std::function<void(const Expected<QString, QString>&)> done)
{
    m_jobs.run(
        [](LibraryJobs::Worker& worker) -> Expected<QString, QString> {
            // The worker's store is null while no library is open.
            if (!worker.store)
                return Unexpected(QStringLiteral("The library isn't open."));
            auto made = worker.store->backupNow();
            if (!made)
                return Unexpected(made.error().description());
            return *made;
        },
        std::move(done));
}

void LibraryRecovery::readBackupError(
    QObject* receiver, std::function<void(const std::optional<QString>&)> done)
{
    // If the receiver is destroyed before the answer arrives, `done` is skipped.
    const QPointer<QObject> target(receiver);
    m_jobs.run(
        [](LibraryJobs::Worker& worker) { return worker.store ? worker.store->backupError() : std::nullopt; },
        [target, done = std::move(done)](const std::optional<QString>& error) {
            if (target)
                done(error);
        });
}

void LibraryRecovery::revealBackups(const ProjectStore* store) const
{
    // The open store's own backup directory is preferred; without a store, the directory is
    // derived from the library path.
    m_prompts.showFolder(store ? store->backupDirectory() : LibraryBackups::directoryFor(m_libraryPath));
}

} // namespace qh
