#include "Store/ProjectStore.h"

#include "Store/AppDataScope.h"
#include "Store/LibrarySchema.h"

#include <QDir>
#include <QStandardPaths>

namespace qh {

QString ProjectStore::defaultPath()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (currentAppDataScope() == AppDataScope::Local)
        folder = QDir(folder).absoluteFilePath(QStringLiteral("../") + folderName(AppDataScope::Local));
    folder = QDir::cleanPath(folder);
    QDir().mkpath(folder); // a failure shows when the library is opened
    return QDir(folder).filePath(QStringLiteral("Library.sqlite"));
}

QString ProjectStore::configuredPath()
{
    const QString named = qEnvironmentVariable("QUILLHAVEN_LIBRARY");
    return named.isEmpty() ? defaultPath() : named;
}

ProjectStore::ProjectStore(QString path, SQLiteDB db, Clock clock)
    : m_path(std::move(path))
    , m_db(std::make_unique<SQLiteDB>(std::move(db)))
    , m_backups(m_path, std::move(clock))
{
}

ProjectStore::~ProjectStore() = default;

Expected<std::unique_ptr<ProjectStore>, StoreError> ProjectStore::open(const QString& path, Clock clock)
{
    if (!clock)
        clock = [] { return QDateTime::currentDateTimeUtc(); };
    auto db = SQLiteDB::open(path);
    if (!db)
        return Unexpected(db.error());
    if (auto capable = LibrarySchema::checkCapabilities(*db); !capable)
        return Unexpected(capable.error());
    if (auto intact = db->checkIntegrity(); !intact)
        return Unexpected(intact.error());

    std::unique_ptr<ProjectStore> store(new ProjectStore(path, std::move(*db), std::move(clock)));
    SQLiteDB& connection = *store->m_db;
    const int version = LibrarySchema::userVersion(connection);
    if (version > 0)
        store->m_backups.makeIfDue(connection);
    if (version > schemaVersion) {
        store->m_readOnly = true;
        return store;
    }
    if (version <= 0) {
        if (auto created = LibrarySchema::createTables(connection); !created)
            return Unexpected(created.error());
    }
    if (auto indexed = LibrarySchema::createFullText(connection); !indexed)
        return Unexpected(indexed.error());
    return store;
}

Expected<QString, StoreError> ProjectStore::backupNow()
{
    return m_queue.sync([this] { return m_backups.make(*m_db); });
}

std::optional<QString> ProjectStore::backupError()
{
    return m_queue.sync([this] { return m_backups.error(); });
}

QDateTime ProjectStore::lastBackup()
{
    return m_queue.sync([this] { return m_backups.lastBackup(); });
}

} // namespace qh
