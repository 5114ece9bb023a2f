#include "Store/LibrarySearch.h"

#include "Store/SearchTerms.h"
#include "Support/Json.h"

#include <sqlite3.h>

#include <algorithm>
#include <limits>
#include <optional>
#include <vector>

namespace qh {

namespace {

using Statement = SQLiteDB::Statement;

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

LibrarySearch::LibrarySearch(SQLiteDB& db)
    : m_db(db)
{
}

QList<CardSearchHit> LibrarySearch::search(
    const QString& query, int limit, const QUuid& excluding, const CancellationToken& cancel)
{
    if (cancel.isCancelled())
        return {};
    // SQLite asks the handler every few hundred virtual machine steps; non-zero interrupts
    // the statement, which then ends as if it had no more rows.
    struct Stopper {
        sqlite3* db;
        Stopper(sqlite3* handle, const CancellationToken& token)
            : db(handle)
        {
            sqlite3_progress_handler(
                db, 500,
                [](void* flag) { return static_cast<const CancellationToken*>(flag)->isCancelled() ? 1 : 0; },
                const_cast<CancellationToken*>(&token));
        }
        ~Stopper() { sqlite3_progress_handler(db, 0, nullptr, nullptr); }
    } stopper(m_db.handle(), cancel);

    // An id text no card has when nothing is excluded.
    const QString left = excluding.isNull() ? QString() : idText(excluding);
    const QString match = SearchTerms::matchExpression(query);
    if (!match.isEmpty()) {
        if (auto hits = rankedHits(match, limit, left); !hits.isEmpty() || cancel.isCancelled())
            return hits;
    }

    auto rows = m_db.prepare("SELECT c.project_id, p.name, c.id, c.title, c.body FROM cards c\n"
                             "JOIN projects p ON p.id = c.project_id\n"
                             "WHERE c.project_id != ?3 AND (c.title LIKE ?1 ESCAPE '\\' "
                             "OR c.body LIKE ?1 ESCAPE '\\' OR c.doors LIKE ?1 ESCAPE '\\')\n"
                             "ORDER BY p.updated DESC LIMIT ?2");
    if (!rows)
        return {};
    rows->bind({ SearchTerms::likePattern(query), limit, left });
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
QList<CardSearchHit> LibrarySearch::rankedHits(const QString& match, int limit, const QString& excluding)
{
    if (limit == 0)
        return {};
    auto ranked = m_db.cached("SELECT rowid, card_id, rank FROM cards_memory_fts\n"
                              "WHERE cards_memory_fts MATCH ? AND rank MATCH 'bm25()' ORDER BY rank");
    auto card = m_db.cached("SELECT c.project_id, p.name, c.id, c.title, c.body, p.updated FROM cards c\n"
                            "JOIN projects p ON p.id = c.project_id WHERE c.id = ?1 AND c.project_id != ?2");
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
        if ((*card)->bind({ (*ranked)->text(1), excluding }).step() == Statement::Row)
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

QList<InvestedCard> LibrarySearch::investedCards(const QUuid& excluding, int limit)
{
    QList<InvestedCard> list;
    auto rows = m_db.prepare(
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
}

} // namespace qh
