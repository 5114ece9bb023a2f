/*
 * Makes and rotates backups of the library file in its Backups folder. make creates the folder and
 * clears leftover partial files. It then copies the database through db.backup into a partial
 * path, opens that copy to check its integrity and renames it into place. Finally it records the
 * time and prunes all but the newest limit backups. makeIfDue calls make at most once per interval
 * and keeps the last failure's description for error().
 */
#include "Store/LibraryBackups.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <system_error>

namespace qh {

namespace {

const QString partialSuffix = QStringLiteral(".partial");

void removeQuietly(const QString& path)
{
    QFile::remove(path);
}

// The seconds a backup's name carries; backups of any other name sort as the oldest.
qint64 secondsInName(const QString& fileName)
{
    // "Library-1700000000-<id>.sqlite" gives 1700000000; a name without leading digits gives the
    // lowest qint64, so prune removes it before any real backup.
    static const QRegularExpression pattern(QStringLiteral("^Library-(\\d+)-"));
    const auto match = pattern.match(fileName);
    bool ok = false;
    const qint64 seconds = match.hasMatch() ? match.captured(1).toLongLong(&ok) : 0;
    return ok ? seconds : std::numeric_limits<qint64>::min();
}

} // namespace

LibraryBackups::LibraryBackups(QString libraryPath, Clock clock)
    : m_libraryPath(std::move(libraryPath))
    , m_clock(std::move(clock))
{
}

QString LibraryBackups::directoryFor(const QString& libraryPath)
{
    const QFileInfo library(libraryPath);
    // "/data/Library.sqlite" gives "/data/Library Backups"; completeBaseName keeps all but the
    // last extension.
    return library.dir().filePath(library.completeBaseName() + QStringLiteral(" Backups"));
}

Expected<void, StoreError> LibraryBackups::createDirectory() const
{
    std::error_code error;
    const std::filesystem::path path(directory().toStdString());
    // Succeeds without error when the folder already exists.
    std::filesystem::create_directories(path, error);
    if (error)
        return Unexpected(
            StoreError::file(QStringLiteral("Couldn't create the backup folder \u201C%1\u201D: %2.")
                                 .arg(directory(), QString::fromStdString(error.message()))));
    return {};
}

// A backup cut short by a crash leaves its partial file; the next backup clears it away.
void LibraryBackups::removeLeftoverPartials() const
{
    const QDir folder(directory());
    // The pattern also takes companion files named after a partial file, such as its -journal or
    // -wal.
    const QStringList leftovers = folder.entryList(
        { QStringLiteral("Library-*.sqlite.partial*") }, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : leftovers)
        removeQuietly(folder.filePath(name));
}

Expected<QString, StoreError> LibraryBackups::make(SQLiteDB& db)
{
    if (auto created = createDirectory(); !created)
        return Unexpected(created.error());
    removeLeftoverPartials();

    const QDateTime now = m_clock();
    // The seconds give the ordering prune relies on; the UUID keeps two backups made in the same
    // second apart.
    const QString name
        = QStringLiteral("Library-%1-%2.sqlite").arg(now.toSecsSinceEpoch()).arg(idText(QUuid::createUuid()));
    const QString finalPath = QDir(directory()).filePath(name);
    const QString partialPath = finalPath + partialSuffix;
    // Runs on every return, early or not. After a failure it deletes the partial copy and any
    // journal, WAL or shared-memory file its check left. After the rename the partial path is
    // gone, and only such leftovers are removed.
    struct PartialRemover {
        QString path;
        ~PartialRemover()
        {
            for (const char* suffix : { "", "-journal", "-wal", "-shm" })
                removeQuietly(path + QLatin1String(suffix));
        }
    } remover { partialPath };

    if (auto copied = db.backup(partialPath); !copied)
        return Unexpected(copied.error());
    {
        auto copy = SQLiteDB::open(partialPath);
        if (!copy)
            return Unexpected(copy.error());
        if (auto checked = copy->checkIntegrity(); !checked)
            return Unexpected(checked.error());
    }
    QFile partial(partialPath);
    if (!partial.rename(finalPath))
        return Unexpected(StoreError::file(
            QStringLiteral("Couldn't put the backup in place: %1.").arg(partial.errorString())));
    // Set only after the rename, so a failed attempt leaves makeIfDue due again at its next call.
    m_lastBackup = now;

    if (auto pruned = prune(); !pruned)
        return Unexpected(pruned.error());
    return finalPath;
}

Expected<void, StoreError> LibraryBackups::prune() const
{
    const QDir folder(directory());
    if (!folder.exists())
        return Unexpected(StoreError::file(
            QStringLiteral("Couldn't list the backup folder \u201C%1\u201D.").arg(directory())));
    QStringList names
        = folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    // Keeps only names ending in .sqlite, so partial files and anything else in the folder are
    // never pruned.
    names.removeIf([](const QString& name) { return QFileInfo(name).suffix() != QLatin1String("sqlite"); });
    std::stable_sort(names.begin(), names.end(),
        [](const QString& a, const QString& b) { return secondsInName(a) > secondsInName(b); });
    // With ten backups and limit 8, indexes 8 and 9, the two oldest, are removed.
    for (qsizetype i = limit; i < names.size(); ++i) {
        std::error_code error;
        std::filesystem::remove_all(std::filesystem::path(folder.filePath(names[i]).toStdString()), error);
        if (error)
            return Unexpected(
                StoreError::file(QStringLiteral("Couldn't remove the old backup \u201C%1\u201D: %2.")
                                     .arg(names[i], QString::fromStdString(error.message()))));
    }
    return {};
}

void LibraryBackups::makeIfDue(SQLiteDB& db)
{
    const QDateTime now = m_clock();
    // Due at 3,600,000 ms or more since the last backup: after 3,599 seconds it skips, and after
    // 3,600 it makes one. While no backup has been made, the invalid time makes it due at once.
    if (m_lastBackup.isValid() && m_lastBackup.msecsTo(now) < intervalSeconds * 1000)
        return;
    auto made = make(db);
    if (made)
        m_error.reset();
    else
        m_error = made.error().description();
}

} // namespace qh
