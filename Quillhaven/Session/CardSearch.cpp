/*
 * Searches a deck's cards by their text. The deck-wide search turns blank queries away and hands
 * the rest to FoldedCards. The per-card test lowers each field and looks for the query inside it.
 */
#include "Session/CardSearch.h"

#include "Model/Project.h"
#include "Session/FoldedCards.h"

#include <algorithm>

namespace qh::CardSearch {

bool matches(const Card& card, const QString& loweredQuery)
{
    // Only the card's text is lowered here, so the caller must pass a query already lower-cased.
    const auto has = [&](const QString& text) { return text.toLower().contains(loweredQuery); };
    return has(card.title) || has(card.body)
        || std::any_of(
            card.doors.begin(), card.doors.end(), [&](const Door& door) { return has(door.label); })
        || has(card.notes);
}

QList<Card> matches(const Project& project, const QString& query)
{
    if (query.trimmed().isEmpty())
        return {};
    return FoldedCards(project).matches(project, query);
}

} // namespace qh::CardSearch
