/*
 * Carries out the library operations on one SQLite connection, moving most work onto m_queue and
 * running the *OnQueue functions there. Opening checks the file, makes a due backup of an existing
 * library, then creates tables and the full-text index, or stops read-only for a newer schema. A
 * load leaves three records per project: row ids that did not decode, whether the deck is
 * incomplete, and the stored JSON of undecodable meta keys. A save checks these before handing one
 * transaction to ProjectWriter, so unreadable rows stay in the file and stored JSON is put back
 * while its field is unchanged.
 */
#include "Store/ProjectStore.h"

#include "Store/AppDataScope.h"
#include "Store/LibrarySchema.h"
#include "Store/PayloadDecoder.h"
#include "Support/ThreadGuard.h"

#include <QDir>
#include <QStandardPaths>

#include <cmath>

namespace qh {

namespace {

using Statement = SQLiteDB::Statement;

QDateTime dateFromSeconds(double seconds)
{
    // Stored times are fractional seconds, rounded to whole milliseconds: 2.25 gives 2250 ms.
    return QDateTime::fromMSecsSinceEpoch(std::llround(seconds * 1000.0), Qt::UTC);
}

// Meta keys that only count or point and hold nothing the person wrote: a changed value
// replaces a stored one that did not decode, where other keys refuse the save.
bool isBookkeepingKey(const QString& key)
{
    // A function-local static, built once on first use.
    static const QSet<QString> keys
        = { QStringLiteral("camera"), QStringLiteral("nextSerial"), QStringLiteral("lastBridgeCheckSerial"),
              QStringLiteral("lastBridgeSerial"), QStringLiteral("lastEchoSerial") };
    return keys.contains(key);
}

} // namespace

// MARK: Opening

QString ProjectStore::defaultPath()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // The Local scope uses a sibling of the usual data folder, named by folderName; cleanPath
    // below folds the "../" away, so the path ends in that name.
    if (currentAppDataScope() == AppDataScope::Local)
        folder = QDir(folder).absoluteFilePath(QStringLiteral("../") + folderName(AppDataScope::Local));
    folder = QDir::cleanPath(folder);
    QDir().mkpath(folder); // a failure shows when the library is opened
    return QDir(folder).filePath(QStringLiteral("Library.sqlite"));
}

QString ProjectStore::configuredPath()
{
    const QString named = qEnvironmentVariable("QUILLHAVEN_LIBRARY");
    // An unset variable and one set to an empty string both fall back to the default path.
    return named.isEmpty() ? defaultPath() : named;
}

// m_backups takes m_path, not path: m_path is declared first and already holds the moved string.
// m_writer and m_search bind *m_db, which is also declared before them.
ProjectStore::ProjectStore(QString path, SQLiteDB db, Clock clock)
    : m_path(std::move(path))
    , m_db(std::make_unique<SQLiteDB>(std::move(db)))
    , m_backups(m_path, std::move(clock))
{
}

ProjectStore::~ProjectStore() = default;

Expected<std::unique_ptr<ProjectStore>, StoreError> ProjectStore::open(const QString& path, Clock clock)
{
    ThreadGuard::offGuiThread("ProjectStore::open");
    // Without a clock the backups are dated by the current UTC time.
    if (!clock)
        clock = [] { return QDateTime::currentDateTimeUtc(); };
    auto db = SQLiteDB::open(path);
    if (!db)
        return Unexpected(db.error());
    // Capability and integrity are checked before any store exists, so a failing file is neither
    // backed up nor changed.
    if (auto capable = LibrarySchema::checkCapabilities(*db); !capable)
        return Unexpected(capable.error());
    if (auto intact = db->checkIntegrity(); !intact)
        return Unexpected(intact.error());

    std::unique_ptr<ProjectStore> store(new ProjectStore(path, std::move(*db), std::move(clock)));
    SQLiteDB& connection = *store->m_db;
    const int version = LibrarySchema::userVersion(connection);
    // A fresh file has version 0 and gets no backup. The backup comes before the version check, so
    // a newer library is backed up too; its result does not stop the opening.
    if (version > 0)
        store->m_backups.makeIfDue(connection);
    if (version > schemaVersion) {
        // A read-only store returns before any tables or index are created; save, remove, rename
        // and camera saves then fail with newerLibrary.
        store->m_readOnly = true;
        return store;
    }
    // Only a fresh file gets tables; the full-text index is set up on every writable open.
    if (version <= 0) {
        if (auto created = LibrarySchema::createTables(connection); !created)
            return Unexpected(created.error());
    }
    if (auto indexed = LibrarySchema::createFullText(connection); !indexed)
        return Unexpected(indexed.error());
    return store;
}

// MARK: Reading

QList<ProjectSummary> ProjectStore::summaries()
{
    ThreadGuard::offGuiThread("ProjectStore::summaries");
    // sync blocks the caller until the job has run on the queue's thread and gives back its
    // result.
    return m_queue.sync([this] { return summariesOnQueue(); });
}

void ProjectStore::summariesInBackground(std::function<void(QList<ProjectSummary>)> completion)
{
    m_queue.async([this, completion = std::move(completion)] { completion(summariesOnQueue()); });
}

QList<ProjectSummary> ProjectStore::summariesOnQueue()
{
    QList<ProjectSummary> list;
    // The two correlated subqueries give each project its card count and kept-card count in the
    // same row.
    auto rows
        = m_db->prepare("SELECT p.id, p.name, p.updated, p.created, p.root_thought,\n"
                        "(SELECT COUNT(*) FROM cards c WHERE c.project_id = p.id),\n"
                        "(SELECT COUNT(*) FROM cards c WHERE c.project_id = p.id AND c.kept = 1), p.meta\n"
                        "FROM projects p ORDER BY p.updated DESC");
    if (!rows)
        return list;
    rows->bind({});
    // Any result other than Row, an error included, ends the loop and returns what was gathered so
    // far.
    while (rows->step() == Statement::Row) {
        const auto id = idFromText(rows->text(0));
        // A row whose id text is not a valid id is left out of the list.
        if (!id)
            continue;
        ProjectSummary summary;
        summary.id = *id;
        summary.name = rows->text(1).value_or(QStringLiteral("Untitled"));
        summary.updatedAt = dateFromSeconds(rows->real(2));
        summary.createdAt = dateFromSeconds(rows->real(3));
        summary.rootThought = rows->text(4).value_or(QString());
        summary.cardCount = rows->integer(5);
        summary.keptCount = rows->integer(6);
        // Only the landings matter here; the rest of the meta need not be decoded.
        if (const auto meta = rows->blob(7)) {
            // documentCount stays 0 when the meta is null, not an object, has no landings array,
            // or any one landing fails to decode.
            const auto object = Json::parseObject(*meta);
            const QJsonValue landings = object ? object->value(QLatin1String("landings")) : QJsonValue();
            if (landings.isArray()) {
                if (auto decoded = Json::decodeValue<QList<Landing>>(landings))
                    summary.documentCount = decoded->size();
            }
        }
        list.append(summary);
    }
    return list;
}

std::optional<Project> ProjectStore::load(const QUuid& id)
{
    ThreadGuard::offGuiThread("ProjectStore::load");
    // Capturing by reference is enough: sync waits for the job before id goes out of scope.
    return m_queue.sync([&] { return loadOnQueue(id); });
}

std::optional<Project> ProjectStore::loadOnQueue(const QUuid& id)
{
    const QString projectID = idText(id);
    auto row = m_db->prepare("SELECT name, created, updated, meta FROM projects WHERE id = ?");
    // An unknown id returns nothing and leaves the project's earlier marks as they were.
    if (!row || row->bind({ projectID }).step() != Statement::Row)
        return std::nullopt;

    Project project = Project::create(
        id, row->text(0).value_or(QStringLiteral("Untitled")), dateFromSeconds(row->real(1)));
    project.updatedAt = dateFromSeconds(row->real(2));
    bool complete = true;
    QJsonObject undecodableMeta;
    // A null meta leaves the project's defaults and does not make the deck incomplete.
    if (const auto meta = row->blob(3)) {
        auto decoded = ProjectMeta::decode(*meta);
        if (decoded) {
            decoded->meta.applyTo(project);
            // Meta with some undecodable keys still counts as complete; those keys are preserved
            // instead.
            undecodableMeta = decoded->undecodable;
        } else {
            // Only meta that is not a JSON object marks the deck incomplete.
            complete = false;
        }
    }

    // Reads id and payload of every row of a table; false when the reading broke off.
    const auto readRows = [&](const char* sql, QStringList& ids, QList<std::optional<QByteArray>>& payloads) {
        // ids and payloads grow together, so index i of one matches index i of the other; a null
        // id gives a null string.
        auto rows = m_db->prepare(sql);
        if (!rows)
            return false;
        rows->bind({ projectID });
        int result;
        while ((result = rows->step()) == Statement::Row) {
            ids.append(rows->text(0).value_or(QString()));
            payloads.append(rows->blob(1));
        }
        // False when step stopped with an error instead of reaching Done.
        return result == Statement::Done;
    };

    ProjectWriter::UnreadableRows unreadable;
    QStringList cardIDs;
    QList<std::optional<QByteArray>> cardPayloads;
    complete &= readRows("SELECT id, payload FROM cards WHERE project_id = ?", cardIDs, cardPayloads);
    // decodePayloads keeps the order of its input, so cards[i] belongs to cardIDs[i].
    const QList<std::optional<Card>> cards = decodePayloads<Card>(cardPayloads);
    project.cards.reserve(cards.size());
    // A row that did not decode, or had no payload, is recorded by its row id so later saves keep
    // it; a row with a null id is dropped.
    for (qsizetype i = 0; i < cards.size(); ++i) {
        if (cards[i])
            project.cards.insert(cards[i]->id, *cards[i]);
        else if (!cardIDs[i].isNull())
            unreadable.cards.append(cardIDs[i]);
    }

    QStringList linkIDs;
    QList<std::optional<QByteArray>> linkPayloads;
    complete &= readRows("SELECT id, payload FROM links WHERE project_id = ?", linkIDs, linkPayloads);
    const QList<std::optional<Link>> links = decodePayloads<Link>(linkPayloads);
    for (qsizetype i = 0; i < links.size(); ++i) {
        if (links[i])
            project.links.append(*links[i]);
        else if (!linkIDs[i].isNull())
            unreadable.links.append(linkIDs[i]);
    }

    {
        // The marks are written under the mutex because unreadableCount and isIncomplete read them
        // from other threads. A load with no trouble clears the marks an earlier load left.
        const std::lock_guard lock(m_marksMutex);
        if (unreadable.cards.isEmpty() && unreadable.links.isEmpty())
            m_unreadable.remove(id);
        else
            m_unreadable.insert(id, unreadable);
        if (complete)
            m_incomplete.remove(id);
        else
            m_incomplete.insert(id);
    }

    project.repair();
    // This runs after repair, so the loaded values a save compares against are those of the
    // project the caller receives.
    rememberUndecodableMeta(project, undecodableMeta);
    return project;
}

void ProjectStore::rememberUndecodableMeta(const Project& project, const QJsonObject& undecodable)
{
    // A load with no undecodable keys drops whatever an earlier load preserved.
    if (undecodable.isEmpty()) {
        m_preservedMeta.remove(project.id);
        return;
    }
    // The loaded project is encoded to learn what each undecodable key's field holds in its place.
    auto loaded = ProjectMeta::of(project).encode();
    if (!loaded) {
        // Without the loaded values no save could tell whether the person changed them.
        const std::lock_guard lock(m_marksMutex);
        m_incomplete.insert(project.id);
        return;
    }
    PreservedMeta preserved;
    preserved.stored = undecodable;
    // An absent optional field gives no key, so no loaded entry: for an undecodable "goal" with no
    // goal loaded, a save still without a goal compares undefined with undefined and puts the
    // stored JSON back.
    for (auto it = undecodable.constBegin(); it != undecodable.constEnd(); ++it) {
        if (loaded->contains(it.key()))
            preserved.loaded.insert(it.key(), loaded->value(it.key()));
    }
    m_preservedMeta.insert(project.id, preserved);
}

int ProjectStore::unreadableCount(const QUuid& id)
{
    const std::lock_guard lock(m_marksMutex);
    // Only unreadable cards are counted, not links; a project without marks gives 0.
    return int(m_unreadable.value(id).cards.size());
}

bool ProjectStore::isIncomplete(const QUuid& id)
{
    const std::lock_guard lock(m_marksMutex);
    return m_incomplete.contains(id);
}

// MARK: Writing

Expected<void, StoreError> ProjectStore::save(const Project& project)
{
    ThreadGuard::offGuiThread("ProjectStore::save");
    return m_queue.sync([&] { return saveOnQueue(project); });
}

void ProjectStore::saveInBackground(const Project& project, Completion completion)
{
    // The project is copied into the job, so the caller may go on changing its own copy.
    m_queue.async([this, project, completion = std::move(completion)] {
        auto written = saveOnQueue(project);
        // The completion gets nothing on success and the StoreError on failure.
        completion(written ? std::nullopt : std::optional(written.error()));
    });
}

Expected<QByteArray, StoreError> ProjectStore::encodeMeta(const QUuid& id, const ProjectMeta& fields) const
{
    // Remembered bytes are reused only when no keys are preserved and the fields match the last
    // write; preserved keys always need a fresh encoding to merge into.
    const auto preserved = m_preservedMeta.constFind(id);
    if (preserved == m_preservedMeta.constEnd()) {
        if (auto written = m_writer.writtenMeta(id, fields))
            return *written;
    }
    auto meta = fields.encode();
    if (!meta)
        return Unexpected(StoreError::encoding(meta.error().message()));
    if (preserved != m_preservedMeta.constEnd()) {
        for (auto it = preserved->stored.constBegin(); it != preserved->stored.constEnd(); ++it) {
            // Per preserved key: an unchanged value gets the stored JSON back; a changed
            // bookkeeping key keeps its new value; any other change refuses the whole save.
            // Example: undecodable "waypoints" with none loaded, then a waypoint added, gives
            // incomplete.
            const QJsonValue now = meta->value(it.key());
            if (now == preserved->loaded.value(it.key()))
                meta->insert(it.key(), it.value());
            else if (!isBookkeepingKey(it.key()))
                return Unexpected(StoreError::incomplete());
        }
    }
    return Json::serialize(*meta);
}

Expected<void, StoreError> ProjectStore::saveOnQueue(const Project& project)
{
    // The read-only and incomplete refusals come before anything is encoded or written.
    if (m_readOnly)
        return Unexpected(StoreError::newerLibrary());
    if (m_incomplete.contains(project.id))
        return Unexpected(StoreError::incomplete());
    const ProjectMeta fields = ProjectMeta::of(project);
    auto meta = encodeMeta(project.id, fields);
    if (!meta)
        return Unexpected(meta.error());
    const auto preserved = m_preservedMeta.find(project.id);
    // Bytes that carry stored JSON in place of some fields are no encoding of the fields.
    const bool metaReusable = preserved == m_preservedMeta.end();
    // m_unreadable.value gives empty lists for a project without marks, so nothing extra is kept.
    if (auto written = m_writer.write(project, fields, *meta, metaReusable, m_unreadable.value(project.id));
        !written)
        return written;

    // Only bookkeeping keys can differ from their loaded value here, because encodeMeta refuses
    // the others; if encoding fails now, nothing is removed.
    if (preserved != m_preservedMeta.end()) {
        // Bookkeeping keys the person's deck has moved on from are now stored whole.
        auto encoded = fields.encode();
        for (const QString& key : preserved->stored.keys()) {
            if (encoded && encoded->value(key) != preserved->loaded.value(key)) {
                preserved->stored.remove(key);
                preserved->loaded.remove(key);
            }
        }
    }
    // A due backup follows only a successful write, and its failure does not fail the save.
    m_backups.makeIfDue(*m_db);
    return {};
}

void ProjectStore::saveCameraInBackground(const Camera& camera, const QUuid& projectID, Completion completion)
{
    m_queue.async([this, camera, projectID, completion = std::move(completion)] {
        // Each path below calls the completion exactly once, through fail or at the end.
        const auto fail = [&](StoreError error) { completion(std::move(error)); };
        if (m_readOnly)
            return fail(StoreError::newerLibrary());
        if (m_incomplete.contains(projectID))
            return fail(StoreError::incomplete());
        auto json = ProjectWriter::payload(camera);
        if (!json)
            return fail(json.error());
        // json_set replaces only the camera key inside the stored meta, so every other key,
        // undecodable ones included, keeps its stored JSON.
        auto update
            = m_db->prepare("UPDATE projects SET meta = CAST(json_set(CAST(meta AS TEXT), '$.camera', "
                            "json(?)) AS BLOB) WHERE id = ?");
        if (!update)
            return fail(update.error());
        if (auto done = update->bind({ QString::fromUtf8(*json), idText(projectID) }).run(); !done)
            return fail(done.error());
        // The stored camera is whole now, whatever stood there before.
        if (auto preserved = m_preservedMeta.find(projectID); preserved != m_preservedMeta.end()) {
            preserved->stored.remove(QStringLiteral("camera"));
            preserved->loaded.remove(QStringLiteral("camera"));
        }
        m_backups.makeIfDue(*m_db);
        completion(std::nullopt);
    });
}

Expected<void, StoreError> ProjectStore::remove(const QUuid& id)
{
    ThreadGuard::offGuiThread("ProjectStore::remove");
    return m_queue.sync([&]() -> Expected<void, StoreError> {
        if (m_readOnly)
            return Unexpected(StoreError::newerLibrary());
        // make backs up regardless of the interval; if it fails, the delete is never run.
        if (auto backup = m_backups.make(*m_db); !backup)
            return Unexpected(backup.error());
        auto remove = m_db->prepare("DELETE FROM projects WHERE id = ?");
        if (!remove)
            return Unexpected(remove.error());
        if (auto done = remove->bind({ idText(id) }).run(); !done)
            return done;
        {
            const std::lock_guard lock(m_marksMutex);
            // Every record of the project is dropped, so a later project with the same id starts
            // without the old marks or remembered rows.
            m_unreadable.remove(id);
            m_incomplete.remove(id);
        }
        m_preservedMeta.remove(id);
        m_writer.forget(id);
        return {};
    });
}

Expected<void, StoreError> ProjectStore::rename(const QUuid& id, const QString& name)
{
    ThreadGuard::offGuiThread("ProjectStore::rename");
    return m_queue.sync([&]() -> Expected<void, StoreError> {
        if (m_readOnly)
            return Unexpected(StoreError::newerLibrary());
        auto update = m_db->prepare("UPDATE projects SET name = ? WHERE id = ?");
        if (!update)
            return Unexpected(update.error());
        // Only the name column changes.
        return update->bind({ name, idText(id) }).run();
    });
}

Expected<void, StoreError> ProjectStore::clearBuildSnapshots()
{
    ThreadGuard::offGuiThread("ProjectStore::clearBuildSnapshots");
    // summaries, load and save each run as their own job, so other jobs can run in between. A deck
    // that fails to load is skipped; an incomplete deck makes save fail and ends the run with that
    // error.
    for (const ProjectSummary& summary : summaries()) {
        const std::optional<Project> project = load(summary.id);
        if (!project)
            continue;
        const Project cleared = project->clearingBuildSnapshotHistory();
        if (cleared == *project)
            continue;
        if (auto saved = save(cleared); !saved)
            return saved;
    }
    return {};
}

// MARK: Searching

QList<CardSearchHit> ProjectStore::search(const QString& query, int limit)
{
    ThreadGuard::offGuiThread("ProjectStore::search");
    const QString trimmed = query.trimmed();
    // A blank query returns nothing without queuing a job.
    if (trimmed.isEmpty())
        return {};
    return m_queue.sync([&] { return m_search.search(trimmed, limit); });
}

QList<CardSearchHit> ProjectStore::search(
    const QString& query, int limit, const QUuid& excluding, const CancellationToken& cancel)
{
    ThreadGuard::offGuiThread("ProjectStore::search");
    const QString trimmed = query.trimmed();
    // A token already cancelled also returns before queuing.
    if (trimmed.isEmpty() || cancel.isCancelled())
        return {};
    return m_queue.sync([&] { return m_search.search(trimmed, limit, excluding, cancel); });
}

QList<InvestedCard> ProjectStore::investedCards(const QUuid& excluding, int limit)
{
    ThreadGuard::offGuiThread("ProjectStore::investedCards");
    return m_queue.sync([&] { return m_search.investedCards(excluding, limit); });
}

// MARK: Backups

Expected<QString, StoreError> ProjectStore::backupNow()
{
    ThreadGuard::offGuiThread("ProjectStore::backupNow");
    // m_backups belongs to the queue's thread, so even reading its state below goes through the
    // queue.
    return m_queue.sync([this] { return m_backups.make(*m_db); });
}

std::optional<QString> ProjectStore::backupError()
{
    ThreadGuard::offGuiThread("ProjectStore::backupError");
    return m_queue.sync([this] { return m_backups.error(); });
}

QDateTime ProjectStore::lastBackup()
{
    ThreadGuard::offGuiThread("ProjectStore::lastBackup");
    return m_queue.sync([this] { return m_backups.lastBackup(); });
}

} // namespace qh
