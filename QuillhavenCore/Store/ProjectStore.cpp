#include "Store/ProjectStore.h"

#include "Store/AppDataScope.h"
#include "Store/LibrarySchema.h"
#include "Store/PayloadDecoder.h"
#include "Store/SearchTerms.h"

#include <QDir>
#include <QJsonDocument>
#include <QStandardPaths>

#include "Model/CardTree.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace qh {

namespace {

using Statement = SQLiteDB::Statement;

double secondsSince1970(const QDateTime& date)
{
    return double(date.toMSecsSinceEpoch()) / 1000.0;
}

QDateTime dateFromSeconds(double seconds)
{
    return QDateTime::fromMSecsSinceEpoch(std::llround(seconds * 1000.0), Qt::UTC);
}

QString doorLabels(const Card& card)
{
    QStringList labels;
    labels.reserve(card.doors.size());
    for (const Door& door : card.doors)
        labels.append(door.label);
    return labels.join(QLatin1Char('\n'));
}

// Meta keys that only count or point and hold nothing the person wrote: a changed value
// replaces a stored one that did not decode, where other keys refuse the save.
bool isBookkeepingKey(const QString& key)
{
    static const QSet<QString> keys
        = { QStringLiteral("camera"), QStringLiteral("nextSerial"), QStringLiteral("lastBridgeCheckSerial"),
              QStringLiteral("lastBridgeSerial"), QStringLiteral("lastEchoSerial") };
    return keys.contains(key);
}

// Writes one card or link row unless the stored payload already holds exactly these bytes.
class RowWriter {
public:
    static Expected<RowWriter, StoreError> prepare(SQLiteDB& db, const char* lookupSql, const char* writeSql)
    {
        auto lookup = db.cached(lookupSql);
        if (!lookup)
            return Unexpected(lookup.error());
        auto write = db.cached(writeSql);
        if (!write)
            return Unexpected(write.error());
        return RowWriter(**lookup, **write);
    }

    Expected<void, StoreError> writeIfChanged(const QString& projectID, const QString& rowID,
        const QByteArray& payload, std::span<const SQLiteValue> row)
    {
        const bool stored
            = m_lookup->bind({ projectID, rowID }).step() == Statement::Row && m_lookup->blob(0) == payload;
        m_lookup->reset();
        if (stored)
            return {};
        return m_write->bind(row).run();
    }

private:
    RowWriter(Statement& lookup, Statement& write)
        : m_lookup(&lookup)
        , m_write(&write)
    {
    }
    Statement* m_lookup;
    Statement* m_write;
};

Expected<void, StoreError> runEach(Statement& statement, const QString& projectID, const QStringList& ids)
{
    for (const QString& id : ids) {
        if (auto done = statement.bind({ projectID, id }).run(); !done)
            return done;
    }
    return {};
}

// The rows of the project in table whose ids the keep list does not name.
Expected<void, StoreError> deleteStaleRows(SQLiteDB& db, const char* selectSql, const char* deleteSql,
    const QString& projectID, const QStringList& keep)
{
    const QSet<QString> kept(keep.begin(), keep.end());
    auto select = db.prepare(selectSql);
    if (!select)
        return Unexpected(select.error());
    select->bind({ projectID });
    QStringList stale;
    while (select->step() == Statement::Row) {
        const auto id = select->text(0);
        if (id && !kept.contains(*id))
            stale.append(*id);
    }
    auto remove = db.prepare(deleteSql);
    if (!remove)
        return Unexpected(remove.error());
    return runEach(*remove, projectID, stale);
}

Expected<QByteArray, StoreError> encodePayload(const auto& value)
{
    auto bytes = Json::encode(value);
    if (!bytes)
        return Unexpected(StoreError::encoding(bytes.error().message()));
    return *bytes;
}

const Card* lowerRoot(const Card* best, const Card& card)
{
    if (card.origin != CardOrigin::Root)
        return best;
    return !best || CardTree::serialOrder(&card, best) ? &card : best;
}

// The starting-thought card: of those of root origin, the first in serial order.
const Card* rootCard(const UuidMap<Card>& cards)
{
    const Card* best = nullptr;
    for (const Card& card : cards)
        best = lowerRoot(best, card);
    return best;
}

// A search result from the project id, project name, card id, title and body columns;
// nothing when an id is not one.
std::optional<CardSearchHit> searchHit(const Statement& row)
{
    const auto projectID = idFromText(row.text(0));
    const auto cardID = idFromText(row.text(2));
    if (!projectID || !cardID)
        return std::nullopt;
    return CardSearchHit { *projectID, row.text(1).value_or(QString()), *cardID,
        row.text(3).value_or(QString()), row.text(4).value_or(QString()) };
}

} // namespace

// MARK: Opening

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

// MARK: Reading

QList<ProjectSummary> ProjectStore::summaries()
{
    return m_queue.sync([this] { return summariesOnQueue(); });
}

void ProjectStore::summariesInBackground(std::function<void(QList<ProjectSummary>)> completion)
{
    m_queue.async([this, completion = std::move(completion)] { completion(summariesOnQueue()); });
}

QList<ProjectSummary> ProjectStore::summariesOnQueue()
{
    QList<ProjectSummary> list;
    auto rows
        = m_db->prepare("SELECT p.id, p.name, p.updated, p.created, p.root_thought,\n"
                        "(SELECT COUNT(*) FROM cards c WHERE c.project_id = p.id),\n"
                        "(SELECT COUNT(*) FROM cards c WHERE c.project_id = p.id AND c.kept = 1), p.meta\n"
                        "FROM projects p ORDER BY p.updated DESC");
    if (!rows)
        return list;
    rows->bind({});
    while (rows->step() == Statement::Row) {
        const auto id = idFromText(rows->text(0));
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
    return m_queue.sync([&] { return loadOnQueue(id); });
}

std::optional<Project> ProjectStore::loadOnQueue(const QUuid& id)
{
    const QString projectID = idText(id);
    auto row = m_db->prepare("SELECT name, created, updated, meta FROM projects WHERE id = ?");
    if (!row || row->bind({ projectID }).step() != Statement::Row)
        return std::nullopt;

    Project project = Project::create(
        id, row->text(0).value_or(QStringLiteral("Untitled")), dateFromSeconds(row->real(1)));
    project.updatedAt = dateFromSeconds(row->real(2));
    bool complete = true;
    QJsonObject undecodableMeta;
    if (const auto meta = row->blob(3)) {
        auto decoded = ProjectMeta::decode(*meta);
        if (decoded) {
            decoded->meta.applyTo(project);
            undecodableMeta = decoded->undecodable;
        } else {
            complete = false;
        }
    }

    // Reads id and payload of every row of a table; false when the reading broke off.
    const auto readRows = [&](const char* sql, QStringList& ids, QList<std::optional<QByteArray>>& payloads) {
        auto rows = m_db->prepare(sql);
        if (!rows)
            return false;
        rows->bind({ projectID });
        int result;
        while ((result = rows->step()) == Statement::Row) {
            ids.append(rows->text(0).value_or(QString()));
            payloads.append(rows->blob(1));
        }
        return result == Statement::Done;
    };

    Unreadable unreadable;
    QStringList cardIDs;
    QList<std::optional<QByteArray>> cardPayloads;
    complete &= readRows("SELECT id, payload FROM cards WHERE project_id = ?", cardIDs, cardPayloads);
    const QList<std::optional<Card>> cards = decodePayloads<Card>(cardPayloads);
    project.cards.reserve(cards.size());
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

    if (unreadable.cards.isEmpty() && unreadable.links.isEmpty())
        m_unreadable.remove(id);
    else
        m_unreadable.insert(id, unreadable);
    if (complete)
        m_incomplete.remove(id);
    else
        m_incomplete.insert(id);

    project.repair();
    rememberUndecodableMeta(project, undecodableMeta);
    return project;
}

void ProjectStore::rememberUndecodableMeta(const Project& project, const QJsonObject& undecodable)
{
    if (undecodable.isEmpty()) {
        m_preservedMeta.remove(project.id);
        return;
    }
    auto loaded = ProjectMeta::of(project).encode();
    if (!loaded) {
        // Without the loaded values no save could tell whether the person changed them.
        m_incomplete.insert(project.id);
        return;
    }
    PreservedMeta preserved;
    preserved.stored = undecodable;
    for (auto it = undecodable.constBegin(); it != undecodable.constEnd(); ++it) {
        if (loaded->contains(it.key()))
            preserved.loaded.insert(it.key(), loaded->value(it.key()));
    }
    m_preservedMeta.insert(project.id, preserved);
}

int ProjectStore::unreadableCount(const QUuid& id)
{
    return m_queue.sync([&] { return int(m_unreadable.value(id).cards.size()); });
}

bool ProjectStore::isIncomplete(const QUuid& id)
{
    return m_queue.sync([&] { return m_incomplete.contains(id); });
}

// MARK: Writing

// The cards a save must look at, the ids of cards gone since, and the deck's root card.
// Without a record of what was written every card is looked at, and the stored rows
// tell what is gone.
struct ProjectStore::CardRows {
    QList<UuidMap<Card>::const_iterator> changed;
    std::optional<QStringList> gone;
    const Card* root = nullptr;
    std::vector<const Card*> order; // every card, in the order of the deck's table

    static CardRows all(const UuidMap<Card>& cards)
    {
        CardRows rows;
        rows.changed.reserve(cards.size());
        rows.order.reserve(size_t(cards.size()));
        for (auto it = cards.begin(); it != cards.end(); ++it) {
            rows.changed.append(it);
            rows.order.push_back(&*it);
        }
        rows.root = rootCard(cards);
        return rows;
    }

    // Against what was last written. A card still holding the value that was written
    // (most often the very same shared value) is not looked at again.
    static CardRows since(const UuidMap<Card>& cards, const Written& written)
    {
        CardRows rows;
        rows.order.reserve(size_t(cards.size()));
        qsizetype kept = 0;
        for (auto it = cards.begin(); it != cards.end(); ++it) {
            const Card* card = &*it;
            const size_t place = rows.order.size();
            rows.order.push_back(card);
            // An edited deck is a copy of the written one, whose table keeps its order: most
            // cards are the very value written at the same place, found without a lookup.
            if (place < written.order.size() && written.order[place] == card) {
                ++kept;
                continue;
            }
            const Card* stored = written.cards.find(it.key());
            if (stored)
                ++kept;
            if (stored && (stored == card || *stored == *card))
                continue;
            rows.changed.append(it);
        }

        QStringList gone;
        if (kept != written.cards.size()) {
            for (auto it = written.cards.begin(); it != written.cards.end(); ++it) {
                if (!cards.contains(it.key()))
                    gone.append(idText(it.key()));
            }
        }
        rows.gone = gone;

        // Unchanged cards cannot come before the root that was written, so while that root
        // is itself unchanged only the changed cards can take its place.
        const Card* earlierRoot = written.root ? written.cards.find(*written.root) : nullptr;
        if (written.root && (!earlierRoot || cards.find(*written.root) != earlierRoot)) {
            rows.root = rootCard(cards);
            return rows;
        }
        rows.root = earlierRoot;
        for (const auto& card : rows.changed)
            rows.root = lowerRoot(rows.root, *card);
        return rows;
    }
};

Expected<void, StoreError> ProjectStore::save(const Project& project)
{
    return m_queue.sync([&] { return write(project); });
}

void ProjectStore::saveInBackground(const Project& project, Completion completion)
{
    m_queue.async([this, project, completion = std::move(completion)] {
        auto written = write(project);
        completion(written ? std::nullopt : std::optional(written.error()));
    });
}

Expected<QByteArray, StoreError> ProjectStore::encodeMeta(const QUuid& id, const ProjectMeta& fields) const
{
    const auto preserved = m_preservedMeta.constFind(id);
    if (preserved == m_preservedMeta.constEnd()) {
        const auto known = m_written.constFind(id);
        if (known != m_written.constEnd() && !known->metaBytes.isEmpty() && known->meta == fields)
            return known->metaBytes;
    }
    auto meta = fields.encode();
    if (!meta)
        return Unexpected(StoreError::encoding(meta.error().message()));
    if (preserved != m_preservedMeta.constEnd()) {
        for (auto it = preserved->stored.constBegin(); it != preserved->stored.constEnd(); ++it) {
            const QJsonValue now = meta->value(it.key());
            if (now == preserved->loaded.value(it.key()))
                meta->insert(it.key(), it.value());
            else if (!isBookkeepingKey(it.key()))
                return Unexpected(StoreError::incomplete());
        }
    }
    return QJsonDocument(*meta).toJson(QJsonDocument::Compact);
}

void ProjectStore::forgetIfChangedElsewhere()
{
    auto version = m_db->cached("PRAGMA data_version");
    const std::optional<qint64> now = version && (*version)->bind({}).step() == Statement::Row
        ? std::optional((*version)->integer(0))
        : std::nullopt;
    if (version)
        (*version)->reset();
    // Another connection committed since: what this store remembers may no longer be there.
    if (!now || now != m_dataVersion)
        m_written.clear();
    m_dataVersion = now;
}

Expected<void, StoreError> ProjectStore::write(const Project& project)
{
    if (m_readOnly)
        return Unexpected(StoreError::newerLibrary());
    if (m_incomplete.contains(project.id))
        return Unexpected(StoreError::incomplete());
    const ProjectMeta fields = ProjectMeta::of(project);
    const bool metaPreserved = m_preservedMeta.contains(project.id);
    auto meta = encodeMeta(project.id, fields);
    if (!meta)
        return Unexpected(meta.error());
    const QString projectID = idText(project.id);

    if (auto began = m_db->exec("BEGIN IMMEDIATE;"); !began)
        return began;
    forgetIfChangedElsewhere();
    const auto known = m_written.constFind(project.id);
    const Written* before = known == m_written.constEnd() ? nullptr : &*known;
    CardRows cards = before ? CardRows::since(project.cards, *before) : CardRows::all(project.cards);
    auto body = [&]() -> Expected<void, StoreError> {
        auto upsert = m_db->cached(
            "INSERT INTO projects (id, name, created, updated, root_thought, meta) VALUES (?, ?, ?, ?, ?, "
            "?)\n"
            "ON CONFLICT(id) DO UPDATE SET name = excluded.name, updated = excluded.updated,\n"
            "  root_thought = excluded.root_thought, meta = excluded.meta");
        if (!upsert)
            return Unexpected(upsert.error());
        auto row = (*upsert)
                       ->bind({ projectID, project.name, secondsSince1970(project.createdAt),
                           secondsSince1970(project.updatedAt), cards.root ? cards.root->title : QString(),
                           *meta })
                       .run();
        if (!row)
            return row;
        if (auto written = writeCards(project, projectID, cards); !written)
            return written;
        return writeLinks(project, projectID, before);
    }();
    if (body)
        body = m_db->exec("COMMIT;");
    if (!body) {
        (void)m_db->exec("ROLLBACK;");
        return body;
    }

    remember(project, std::move(cards), fields, metaPreserved ? QByteArray() : *meta);
    const auto preserved = m_preservedMeta.find(project.id);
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
    m_backups.makeIfDue(*m_db);
    return {};
}

void ProjectStore::remember(
    const Project& project, CardRows&& cards, const ProjectMeta& meta, const QByteArray& metaBytes)
{
    // Only the decks being worked on are worth remembering; the rest would only hold memory.
    if (m_written.size() >= 8 && !m_written.contains(project.id))
        m_written.clear();
    Written written { project.cards, std::move(cards.order), project.links,
        cards.root ? std::optional(cards.root->id) : std::nullopt, meta, metaBytes };
    if (auto previous = m_written.find(project.id); previous != m_written.end()) {
        // The previous cards may be the last hold on thousands of values; letting go of
        // them need not keep the caller waiting.
        std::swap(*previous, written);
        m_queue.async([released = std::make_shared<Written>(std::move(written))] {});
    } else {
        m_written.insert(project.id, std::move(written));
    }
}

Expected<void, StoreError> ProjectStore::writeCards(
    const Project& project, const QString& projectID, const CardRows& rows)
{
    if (rows.gone) {
        auto deleteCard = m_db->cached("DELETE FROM cards WHERE project_id = ? AND id = ?");
        if (!deleteCard)
            return Unexpected(deleteCard.error());
        if (auto done = runEach(**deleteCard, projectID, *rows.gone); !done)
            return done;
    } else {
        QStringList keep = m_unreadable.value(project.id).cards;
        for (auto it = project.cards.begin(); it != project.cards.end(); ++it)
            keep.append(idText(it.key()));
        if (auto done = deleteStaleRows(*m_db, "SELECT id FROM cards WHERE project_id = ?",
                "DELETE FROM cards WHERE project_id = ? AND id = ?", projectID, keep);
            !done)
            return done;
    }

    auto cards = RowWriter::prepare(*m_db, "SELECT payload FROM cards WHERE project_id = ? AND id = ?",
        "INSERT INTO cards (id, project_id, serial, title, body, doors, kept, payload) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?)\n"
        "ON CONFLICT(id) DO UPDATE SET project_id = excluded.project_id, serial = excluded.serial,\n"
        "  title = excluded.title, body = excluded.body, doors = excluded.doors, kept = excluded.kept,\n"
        "  payload = excluded.payload");
    if (!cards)
        return Unexpected(cards.error());
    for (const auto& card : rows.changed) {
        auto payload = encodePayload(*card);
        if (!payload)
            return Unexpected(payload.error());
        const QString cardID = idText(card.key());
        const SQLiteValue row[] = { cardID, projectID, card->serial, card->title, card->body,
            doorLabels(*card), card->kept, *payload };
        if (auto done = cards->writeIfChanged(projectID, cardID, *payload, row); !done)
            return done;
    }
    return {};
}

Expected<void, StoreError> ProjectStore::writeLinks(
    const Project& project, const QString& projectID, const Written* before)
{
    if (before && before->links == project.links)
        return {};
    // Stale rows. With what this store last wrote in hand, they are the links gone since;
    // otherwise every row of the project is looked at.
    if (before) {
        QSet<QUuid> linkIDs;
        for (const Link& link : project.links)
            linkIDs.insert(link.id);
        QStringList gone;
        for (const Link& link : before->links) {
            if (!linkIDs.contains(link.id))
                gone.append(idText(link.id));
        }
        auto deleteLink = m_db->cached("DELETE FROM links WHERE project_id = ? AND id = ?");
        if (!deleteLink)
            return Unexpected(deleteLink.error());
        if (auto done = runEach(**deleteLink, projectID, gone); !done)
            return done;
    } else {
        QStringList keep = m_unreadable.value(project.id).links;
        for (const Link& link : project.links)
            keep.append(idText(link.id));
        if (auto done = deleteStaleRows(*m_db, "SELECT id FROM links WHERE project_id = ?",
                "DELETE FROM links WHERE project_id = ? AND id = ?", projectID, keep);
            !done)
            return done;
    }

    auto links = RowWriter::prepare(*m_db, "SELECT payload FROM links WHERE project_id = ? AND id = ?",
        "INSERT OR REPLACE INTO links (id, project_id, payload) VALUES (?, ?, ?)");
    if (!links)
        return Unexpected(links.error());
    QHash<QUuid, const Link*> storedLinks;
    if (before) {
        for (const Link& link : before->links)
            storedLinks.insert(link.id, &link);
    }
    for (const Link& link : project.links) {
        if (const Link* stored = storedLinks.value(link.id); stored && *stored == link)
            continue;
        auto payload = encodePayload(link);
        if (!payload)
            return Unexpected(payload.error());
        const QString linkID = idText(link.id);
        const SQLiteValue row[] = { linkID, projectID, *payload };
        if (auto done = links->writeIfChanged(projectID, linkID, *payload, row); !done)
            return done;
    }
    return {};
}

void ProjectStore::saveCameraInBackground(const Camera& camera, const QUuid& projectID, Completion completion)
{
    m_queue.async([this, camera, projectID, completion = std::move(completion)] {
        const auto fail = [&](StoreError error) { completion(std::move(error)); };
        if (m_readOnly)
            return fail(StoreError::newerLibrary());
        if (m_incomplete.contains(projectID))
            return fail(StoreError::incomplete());
        auto json = encodePayload(camera);
        if (!json)
            return fail(json.error());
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
    return m_queue.sync([&]() -> Expected<void, StoreError> {
        if (m_readOnly)
            return Unexpected(StoreError::newerLibrary());
        if (auto backup = m_backups.make(*m_db); !backup)
            return Unexpected(backup.error());
        auto remove = m_db->prepare("DELETE FROM projects WHERE id = ?");
        if (!remove)
            return Unexpected(remove.error());
        if (auto done = remove->bind({ idText(id) }).run(); !done)
            return done;
        m_unreadable.remove(id);
        m_incomplete.remove(id);
        m_preservedMeta.remove(id);
        m_written.remove(id);
        return {};
    });
}

Expected<void, StoreError> ProjectStore::rename(const QUuid& id, const QString& name)
{
    return m_queue.sync([&]() -> Expected<void, StoreError> {
        if (m_readOnly)
            return Unexpected(StoreError::newerLibrary());
        auto update = m_db->prepare("UPDATE projects SET name = ? WHERE id = ?");
        if (!update)
            return Unexpected(update.error());
        return update->bind({ name, idText(id) }).run();
    });
}

Expected<void, StoreError> ProjectStore::clearBuildSnapshots()
{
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
    const QString trimmed = query.trimmed();
    if (trimmed.isEmpty())
        return {};
    return m_queue.sync([&] { return searchOnQueue(trimmed, limit); });
}

QList<CardSearchHit> ProjectStore::searchOnQueue(const QString& trimmed, int limit)
{
    const QString match = SearchTerms::matchExpression(trimmed);
    if (!match.isEmpty()) {
        if (auto hits = rankedHits(match, limit); !hits.isEmpty())
            return hits;
    }

    auto rows = m_db->prepare("SELECT c.project_id, p.name, c.id, c.title, c.body FROM cards c\n"
                              "JOIN projects p ON p.id = c.project_id\n"
                              "WHERE c.title LIKE ?1 ESCAPE '\\' OR c.body LIKE ?1 ESCAPE '\\' "
                              "OR c.doors LIKE ?1 ESCAPE '\\'\n"
                              "ORDER BY p.updated DESC LIMIT ?2");
    if (!rows)
        return {};
    rows->bind({ SearchTerms::likePattern(trimmed), limit });
    QList<CardSearchHit> hits;
    while (rows->step() == Statement::Row) {
        if (auto hit = searchHit(*rows))
            hits.append(*hit);
    }
    return hits;
}

// The cards matching the full-text query, most relevant first and, among equally relevant
// ones, the most recently updated project first (a negative limit means all). The index
// ranks its matches by itself, far faster than a ranking joined with every matching card;
// only the best ones are then joined to their cards, with every match tied with the last
// of them, since the project may still reorder those.
QList<CardSearchHit> ProjectStore::rankedHits(const QString& match, int limit)
{
    if (limit == 0)
        return {};
    auto ranked = m_db->cached("SELECT rowid, card_id, rank FROM cards_memory_fts\n"
                               "WHERE cards_memory_fts MATCH ? AND rank MATCH 'bm25()' ORDER BY rank");
    auto card = m_db->cached("SELECT c.project_id, p.name, c.id, c.title, c.body, p.updated FROM cards c\n"
                             "JOIN projects p ON p.id = c.project_id WHERE c.id = ?");
    if (!ranked || !card)
        return {};
    struct Ranked {
        double score;
        double updated;
        qint64 row;
        std::optional<CardSearchHit> hit;
    };
    std::vector<Ranked> found;
    const size_t wanted = limit < 0 ? std::numeric_limits<size_t>::max() : size_t(limit);
    (*ranked)->bind({ match });
    while ((*ranked)->step() == Statement::Row) {
        const double score = (*ranked)->real(2);
        if (found.size() >= wanted && score != found.back().score)
            break;
        if ((*card)->bind({ (*ranked)->text(1) }).step() == Statement::Row)
            found.push_back({ score, (*card)->real(5), (*ranked)->integer(0), searchHit(**card) });
        (*card)->reset();
    }
    (*ranked)->reset();

    std::sort(found.begin(), found.end(), [](const Ranked& a, const Ranked& b) {
        if (a.score != b.score)
            return a.score < b.score;
        if (a.updated != b.updated)
            return a.updated > b.updated;
        return a.row < b.row;
    });
    QList<CardSearchHit> hits;
    for (size_t i = 0; i < found.size() && i < wanted; ++i) {
        if (found[i].hit)
            hits.append(*found[i].hit);
    }
    return hits;
}

QList<InvestedCard> ProjectStore::investedCards(const QUuid& excluding, int limit)
{
    return m_queue.sync([&] {
        QList<InvestedCard> list;
        auto rows = m_db->prepare(
            "SELECT c.project_id, p.name, c.payload FROM cards c JOIN projects p ON p.id = c.project_id\n"
            "WHERE c.project_id != ?\n"
            "  AND COALESCE(json_extract(CASE WHEN json_valid(c.payload) THEN c.payload ELSE '{}' END, "
            "'$.setAside'), 0) != 1\n"
            "  AND (c.kept = 1 OR json_extract(CASE WHEN json_valid(c.payload) THEN c.payload ELSE '{}' END, "
            "'$.decided') = 1 OR json_extract(CASE WHEN json_valid(c.payload) THEN c.payload ELSE '{}' END, "
            "'$.groundRule') = 1 OR json_extract(CASE WHEN json_valid(c.payload) THEN c.payload ELSE '{}' "
            "END, "
            "'$.origin') = 'user')\n"
            "ORDER BY p.updated DESC, c.serial DESC LIMIT ?");
        if (!rows || limit <= 0)
            return list;
        rows->bind({ idText(excluding), limit });
        while (list.size() < limit && rows->step() == Statement::Row) {
            const auto projectID = idFromText(rows->text(0));
            const auto payload = rows->blob(2);
            if (!projectID || !payload)
                continue;
            auto card = Json::decode<Card>(*payload);
            if (!card || card->isSetAside())
                continue;
            if (!(card->kept || card->decided || card->isGroundRule() || card->origin == CardOrigin::User))
                continue;
            list.append({ *projectID, rows->text(1).value_or(QString()), std::move(*card) });
        }
        return list;
    });
}

// MARK: Backups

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
