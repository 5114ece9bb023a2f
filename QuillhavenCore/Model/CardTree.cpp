/*
 * Indexes a deck's parent links into per-parent child lists sorted by serial, then answers child,
 * descendant and ancestor-path queries. The index holds pointers into the map given to the
 * constructor.
 */
#include "Model/CardTree.h"

#include <QSet>

#include <algorithm>

namespace qh {

CardTree::CardTree(const UuidMap<Card>& cards)
    : m_cards(cards)
{
    m_children.reserve(cards.size());
    // Cards without a parent get no entry. A parent id that names no card still gets a list of its
    // own.
    for (const Card& card : cards) {
        if (card.parentID)
            m_children[*card.parentID].append(&card);
    }
    for (auto& list : m_children)
        std::sort(list.begin(), list.end(), serialOrder);
}

bool CardTree::serialOrder(const Card* a, const Card* b)
{
    if (a->serial != b->serial)
        return a->serial < b->serial;
    return a->id < b->id;
}

const QList<const Card*>& CardTree::children(const QUuid& id) const
{
    static const QList<const Card*> none;
    const auto it = m_children.constFind(id);
    return it == m_children.constEnd() ? none : it.value();
}

QList<const Card*> CardTree::descendants(const QUuid& id) const
{
    QList<const Card*> result;
    QSet<QUuid> visited { id };
    // Siblings are stacked in ascending serial and popped from the end, so the highest serial is
    // visited first.
    QList<const Card*> stack = children(id);
    while (!stack.isEmpty()) {
        const Card* card = stack.takeLast();
        // Only a parent cycle can lead back to a card already listed.
        if (visited.contains(card->id))
            continue;
        visited.insert(card->id);
        result.append(card);
        stack.append(children(card->id));
    }
    return result;
}

QList<const Card*> CardTree::pathIn(const UuidMap<Card>& cards, const QUuid& id)
{
    QList<const Card*> result;
    const Card* card = cards.find(id);
    // The cap stops a parent cycle from looping forever. A parent id that names no card ends the
    // walk at the last card found.
    while (card && result.size() < maxPath) {
        result.append(card);
        card = card->parentID ? cards.find(*card->parentID) : nullptr;
    }
    std::reverse(result.begin(), result.end());
    return result;
}

} // namespace qh
