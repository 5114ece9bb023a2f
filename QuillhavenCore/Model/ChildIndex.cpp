/*
 * Keeps a parent-to-child multihash in step with successive card maps. When the map can report
 * which keys changed, only those are patched; otherwise the index is rebuilt.
 */
#include "Model/ChildIndex.h"

namespace qh {

void ChildIndex::follow(const UuidMap<Card>& cards)
{
    if (m_built && cards.contents() == m_cards.contents())
        return;
    // If nothing has been built yet, or the map cannot report its changed keys, the index falls
    // back on a full rebuild.
    const std::optional<QSet<QUuid>> changed = m_built ? cards.keysChangedFrom(m_cards) : std::nullopt;
    if (!changed) {
        rebuild(cards);
        return;
    }
    for (const QUuid& id : *changed) {
        const Card* before = m_cards.find(id);
        const Card* now = cards.find(id);
        const std::optional<QUuid> oldParent = before ? before->parentID : std::nullopt;
        const std::optional<QUuid> newParent = now ? now->parentID : std::nullopt;
        // Skips cards whose parent and presence are both unchanged. A moved, added or removed card
        // swaps its single entry.
        if (oldParent == newParent && bool(before) == bool(now))
            continue;
        if (oldParent)
            m_children.remove(*oldParent, id);
        if (newParent)
            m_children.insert(*newParent, id);
    }
    m_cards = cards;
}

void ChildIndex::rebuild(const UuidMap<Card>& cards)
{
    m_children.clear();
    m_children.reserve(cards.size());
    for (const Card& card : cards) {
        if (card.parentID)
            m_children.insert(*card.parentID, card.id);
    }
    m_cards = cards;
    m_built = true;
}

} // namespace qh
