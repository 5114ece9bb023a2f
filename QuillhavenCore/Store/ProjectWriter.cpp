#include "Store/ProjectWriter.h"

#include "Model/CardTree.h"

#include <QSet>

#include <memory>

namespace qh {

namespace {

using Statement = SQLiteDB::Statement;

double secondsSince1970(const QDateTime& date)
{
    return double(date.toMSecsSinceEpoch()) / 1000.0;
}

QString doorLabels(const Card& card)
{
    QStringList labels;
    labels.reserve(card.doors.size());
    for (const Door& door : card.doors)
        labels.append(door.label);
    return labels.join(QLatin1Char('\n'));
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
        return write(row);
    }

    Expected<void, StoreError> write(std::span<const SQLiteValue> row) { return m_write->bind(row).run(); }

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

} // namespace

// The cards a save must look at, the ids of cards gone since, and the deck's root card.
// Without a record of what was written every card is looked at, and the stored rows
// tell what is gone.
struct ProjectWriter::CardRows {
    QList<UuidMap<Card>::const_iterator> changed;
    // How many of the first `changed` cards had a row written before (the rest are new).
    qsizetype written = 0;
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
        QList<UuidMap<Card>::const_iterator> fresh;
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
            if (stored)
                fresh.append(it);
            else
                rows.changed.append(it);
        }
        // Cards written before first, so their rows can be updated in place.
        rows.written = fresh.size();
        rows.changed = fresh + rows.changed;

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

ProjectWriter::ProjectWriter(SQLiteDB& db)
    : m_db(db)
{
}

std::optional<QByteArray> ProjectWriter::writtenMeta(const QUuid& id, const ProjectMeta& fields) const
{
    const auto known = m_written.constFind(id);
    if (known != m_written.constEnd() && !known->metaBytes.isEmpty() && known->meta == fields)
        return known->metaBytes;
    return std::nullopt;
}

void ProjectWriter::forget(const QUuid& id)
{
    m_written.remove(id);
}

void ProjectWriter::forgetIfChangedElsewhere()
{
    auto version = m_db.cached("PRAGMA data_version");
    const std::optional<qint64> now = version && (*version)->bind({}).step() == Statement::Row
        ? std::optional((*version)->integer(0))
        : std::nullopt;
    if (version)
        (*version)->reset();
    // Another connection committed since: what this writer remembers may no longer be there.
    if (!now || now != m_dataVersion)
        m_written.clear();
    m_dataVersion = now;
}

Expected<void, StoreError> ProjectWriter::write(const Project& project, const ProjectMeta& meta,
    const QByteArray& metaBytes, bool metaReusable, const UnreadableRows& unreadable)
{
    const QString projectID = idText(project.id);
    if (auto began = m_db.exec("BEGIN IMMEDIATE;"); !began)
        return began;
    forgetIfChangedElsewhere();
    const auto known = m_written.constFind(project.id);
    const Written* before = known == m_written.constEnd() ? nullptr : &*known;
    CardRows cards = before ? CardRows::since(project.cards, *before) : CardRows::all(project.cards);
    auto body = [&]() -> Expected<void, StoreError> {
        auto upsert = m_db.cached(
            "INSERT INTO projects (id, name, created, updated, root_thought, meta) VALUES (?, ?, ?, ?, ?, "
            "?)\n"
            "ON CONFLICT(id) DO UPDATE SET name = excluded.name, updated = excluded.updated,\n"
            "  root_thought = excluded.root_thought, meta = excluded.meta");
        if (!upsert)
            return Unexpected(upsert.error());
        auto row = (*upsert)
                       ->bind({ projectID, project.name, secondsSince1970(project.createdAt),
                           secondsSince1970(project.updatedAt), cards.root ? cards.root->title : QString(),
                           metaBytes })
                       .run();
        if (!row)
            return row;
        if (auto written = writeCards(project, projectID, cards, unreadable.cards); !written)
            return written;
        return writeLinks(project, projectID, before, unreadable.links);
    }();
    if (body)
        body = m_db.exec("COMMIT;");
    if (!body) {
        (void)m_db.exec("ROLLBACK;");
        return body;
    }
    remember(project, std::move(cards), meta, metaReusable ? metaBytes : QByteArray());
    return {};
}

void ProjectWriter::remember(
    const Project& project, CardRows&& cards, const ProjectMeta& meta, const QByteArray& metaBytes)
{
    // Only the decks being worked on are worth remembering; the rest would only hold memory.
    if (m_written.size() >= 8 && !m_written.contains(project.id))
        m_written.clear();
    Written written { project.cards, std::move(cards.order), project.links,
        cards.root ? std::optional(cards.root->id) : std::nullopt, meta, metaBytes };
    if (auto previous = m_written.find(project.id); previous != m_written.end()) {
        std::swap(*previous, written);
        m_releases.async([released = std::make_shared<Written>(std::move(written))] {});
    } else {
        m_written.insert(project.id, std::move(written));
    }
}

Expected<void, StoreError> ProjectWriter::writeCards(
    const Project& project, const QString& projectID, const CardRows& rows, const QStringList& unreadable)
{
    if (rows.gone) {
        auto deleteCard = m_db.cached("DELETE FROM cards WHERE project_id = ? AND id = ?");
        if (!deleteCard)
            return Unexpected(deleteCard.error());
        if (auto done = runEach(**deleteCard, projectID, *rows.gone); !done)
            return done;
    } else {
        QStringList keep = unreadable;
        for (auto it = project.cards.begin(); it != project.cards.end(); ++it)
            keep.append(idText(it.key()));
        if (auto done = deleteStaleRows(m_db, "SELECT id FROM cards WHERE project_id = ?",
                "DELETE FROM cards WHERE project_id = ? AND id = ?", projectID, keep);
            !done)
            return done;
    }

    auto cards = RowWriter::prepare(m_db, "SELECT payload FROM cards WHERE project_id = ? AND id = ?",
        "INSERT INTO cards (id, project_id, serial, title, body, doors, kept, payload) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?)\n"
        "ON CONFLICT(id) DO UPDATE SET project_id = excluded.project_id, serial = excluded.serial,\n"
        "  title = excluded.title, body = excluded.body, doors = excluded.doors, kept = excluded.kept,\n"
        "  payload = excluded.payload");
    if (!cards)
        return Unexpected(cards.error());
    // A card this writer wrote before most likely still has its row in this deck: it is
    // updated in place, leaving the row's deck, and the index on it, alone. A row that is
    // not there after all is written whole below.
    auto update = m_db.cached("UPDATE cards SET serial = ?, title = ?, body = ?, doors = ?, kept = ?, "
                              "payload = ? WHERE id = ? AND project_id = ?");
    if (!update)
        return Unexpected(update.error());
    // Compared with what was last written, a changed card's row holds other bytes: it is
    // written without looking the row up first.
    const bool known = rows.gone.has_value();
    for (qsizetype i = 0; i < rows.changed.size(); ++i) {
        const auto& card = rows.changed[i];
        auto bytes = payload(*card);
        if (!bytes)
            return Unexpected(bytes.error());
        const QString cardID = idText(card.key());
        if (known && i < rows.written) {
            const SQLiteValue columns[] = { card->serial, card->title, card->body, doorLabels(*card),
                card->kept, *bytes, cardID, projectID };
            if (auto done = (*update)->bind(columns).run(); !done)
                return done;
            if (m_db.changes() > 0)
                continue;
        }
        const SQLiteValue row[] = { cardID, projectID, card->serial, card->title, card->body,
            doorLabels(*card), card->kept, *bytes };
        if (auto done = known ? cards->write(row) : cards->writeIfChanged(projectID, cardID, *bytes, row);
            !done)
            return done;
    }
    return {};
}

Expected<void, StoreError> ProjectWriter::writeLinks(
    const Project& project, const QString& projectID, const Written* before, const QStringList& unreadable)
{
    if (before && before->links == project.links)
        return {};
    // Stale rows. With what this writer last wrote in hand, they are the links gone since;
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
        auto deleteLink = m_db.cached("DELETE FROM links WHERE project_id = ? AND id = ?");
        if (!deleteLink)
            return Unexpected(deleteLink.error());
        if (auto done = runEach(**deleteLink, projectID, gone); !done)
            return done;
    } else {
        QStringList keep = unreadable;
        for (const Link& link : project.links)
            keep.append(idText(link.id));
        if (auto done = deleteStaleRows(m_db, "SELECT id FROM links WHERE project_id = ?",
                "DELETE FROM links WHERE project_id = ? AND id = ?", projectID, keep);
            !done)
            return done;
    }

    auto links = RowWriter::prepare(m_db, "SELECT payload FROM links WHERE project_id = ? AND id = ?",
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
        auto bytes = payload(link);
        if (!bytes)
            return Unexpected(bytes.error());
        const QString linkID = idText(link.id);
        const SQLiteValue row[] = { linkID, projectID, *bytes };
        if (auto done = links->writeIfChanged(projectID, linkID, *bytes, row); !done)
            return done;
    }
    return {};
}

} // namespace qh
