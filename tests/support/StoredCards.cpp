/*
 * Reads every stored card from a library's SQLite file in serial order, decoding each payload
 * through Json, and picks the newest build card whose instruction contains given text by scanning
 * that full list.
 */
#include "support/StoredCards.h"

#include "Store/SQLiteDB.h"
#include "Support/Json.h"

namespace qh::test {

QList<Card> storedCards(const QString& library)
{
    QList<Card> cards;
    auto db = SQLiteDB::open(library);
    // A library that cannot be opened, or a failed query, yields an empty list.
    if (!db)
        return cards;
    auto rows = db->prepare("SELECT payload FROM cards ORDER BY serial");
    if (!rows)
        return cards;
    rows->bind({});
    while (rows->step() == SQLiteDB::Statement::Row) {
        // Rows without a blob or with an undecodable payload are skipped.
        if (const auto payload = rows->blob(0))
            if (auto card = Json::decode<Card>(*payload))
                cards.append(std::move(*card));
    }
    return cards;
}

std::optional<Card> storedBuildCard(const QString& library, const QString& text)
{
    std::optional<Card> newest;
    for (const Card& card : storedCards(library))
        if (card.build && card.build->instruction.contains(text)
            && (!newest || card.createdAt >= newest->createdAt))
            newest = card;
    return newest;
}

} // namespace qh::test
