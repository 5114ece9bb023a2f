/*
 * Finds cards whose theme heights are missing or were taken under other metrics, and lists them in
 * serial order. It remeasures them in place, passing a rootRow flag. The flag is set only for a
 * root-origin card that has at least one child.
 */
#include "Session/HeightMeasurer.h"

#include "Model/CardTree.h"
#include "Model/Project.h"

#include <algorithm>

namespace qh {

bool HeightMeasurer::needsMeasuring(const Card& card)
{
    return !card.themeHeights || card.metrics != Card::currentMetrics;
}

QList<QUuid> HeightMeasurer::cardsToMeasure(const Project& project)
{
    QList<const Card*> cards;
    for (const Card& card : project.cards) {
        if (needsMeasuring(card))
            cards.append(&card);
    }
    // Serial order makes the measuring order the same each run.
    std::sort(cards.begin(), cards.end(), CardTree::serialOrder);
    QList<QUuid> ids;
    ids.reserve(cards.size());
    for (const Card* card : cards)
        ids.append(card->id);
    return ids;
}

bool HeightMeasurer::measuresWithRootRow(const Card& card, const Project& project)
{
    if (card.origin != CardOrigin::Root)
        return false;
    return std::any_of(project.cards.begin(), project.cards.end(),
        [&](const Card& other) { return other.parentID == card.id; });
}

void HeightMeasurer::remeasure(Card& card, bool rootRow)
{
    const double before = card.height;
    const bool measuredBefore = card.themeHeights.has_value();
    const CardHeights heights = measure(card, rootRow);
    // A card measured for the first time never shrinks: one 180 high measured at 150 keeps 180.
    // Once themeHeights is set, later measurements replace the height outright.
    card.height = measuredBefore ? heights.height : std::max(before, heights.height);
    card.themeHeights = heights.themeHeights;
    card.metrics = heights.metrics;
}

void HeightMeasurer::remeasure(Project& project, const QList<QUuid>& ids)
{
    for (const QUuid& id : ids) {
        const Card* card = project.cards.find(id);
        // Ids no longer in the project are skipped.
        if (!card)
            continue;
        // rootRow is worked out against the project before this card is updated.
        const bool rootRow = measuresWithRootRow(*card, project);
        project.cards.update(id, [&](Card& changed) { remeasure(changed, rootRow); });
    }
}

} // namespace qh
