#include "Session/CardSearch.h"

#include "Model/CardTree.h"
#include "Model/Project.h"

#include <algorithm>

namespace qh::CardSearch {

bool matches(const Card& card, const QString& loweredQuery)
{
    const auto has = [&](const QString& text) { return text.toLower().contains(loweredQuery); };
    return has(card.title) || has(card.body)
        || std::any_of(
            card.doors.begin(), card.doors.end(), [&](const Door& door) { return has(door.label); })
        || has(card.notes);
}

QList<Card> matches(const Project& project, const QString& query)
{
    const QString lowered = query.trimmed().toLower();
    if (lowered.isEmpty())
        return {};
    QList<const Card*> found;
    for (const Card& card : project.cards) {
        if (matches(card, lowered))
            found.append(&card);
    }
    std::sort(found.begin(), found.end(), CardTree::serialOrder);
    QList<Card> result;
    result.reserve(found.size());
    for (const Card* card : found)
        result.append(*card);
    return result;
}

} // namespace qh::CardSearch
