#pragma once

#include "Store/CardSearchHit.h"
#include "Store/InvestedCard.h"
#include "Store/SQLiteDB.h"
#include "Support/CancellationToken.h"

#include <QList>
#include <QString>
#include <QUuid>

namespace qh {

// The two read-only queries across every project of the library: the cards whose text
// matches what a person typed, and the cards of other decks the person put weight on.
// Neither fails: trouble gives fewer results. Belongs to the store's queue, like the
// connection it reads through.
class LibrarySearch {
public:
    explicit LibrarySearch(SQLiteDB& db);

    // Best first: the full-text index when any card matches every word of the query,
    // else the whole query as a substring of a card's title, body or doors. The query
    // is already trimmed and not empty.
    // Cards of `excluding` are left out before the limit counts, so a deck with many
    // matches of its own never crowds out the others. A cancelled token stops the query
    // between SQLite's steps and gives what was found so far (callers drop it).
    QList<CardSearchHit> search(const QString& query, int limit, const QUuid& excluding = {},
        const CancellationToken& cancel = CancellationToken::none());

    // Cards kept, decided, ground rules or written by the person, and not set aside;
    // most recently updated project first, and within one the highest serial first.
    QList<InvestedCard> investedCards(const QUuid& excluding, int limit);

private:
    QList<CardSearchHit> rankedHits(const QString& match, int limit, const QString& excluding);

    SQLiteDB& m_db;
};

} // namespace qh
