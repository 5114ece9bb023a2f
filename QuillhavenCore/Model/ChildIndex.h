#pragma once

#include "Model/Card.h"
#include "Support/UuidMap.h"

#include <QList>
#include <QMultiHash>
#include <QUuid>

namespace qh {

// The children of every card of a deck, kept across the deck's changes. Built once by
// one pass over the cards; after that, a deck that is a copy of the one followed last
// with a few cards changed costs only those cards, so asking on every focus move and
// every edit of a large deck stays cheap. Holds a copy of the card map it follows.
class ChildIndex {
public:
    // Brings the index up to these cards.
    void follow(const UuidMap<Card>& cards);
    // Brings an index built before up to these cards, so that it stays one change behind
    // at most while nobody asks; one never built stays so.
    void keepUp(const UuidMap<Card>& cards)
    {
        if (m_built)
            follow(cards);
    }

    // The ids of the cards whose parentID is id (which need not name a card), in no
    // particular order.
    QList<QUuid> children(const QUuid& id) const { return m_children.values(id); }

private:
    void rebuild(const UuidMap<Card>& cards);

    bool m_built = false;
    UuidMap<Card> m_cards; // as last followed
    QMultiHash<QUuid, QUuid> m_children; // parent id to child id
};

} // namespace qh
