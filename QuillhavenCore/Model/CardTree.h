#pragma once

#include "Model/Card.h"
#include "Support/UuidMap.h"

#include <QHash>
#include <QList>

namespace qh {

// The parent relation of one deck, indexed once for a query that walks it: the
// children of every parent id in creation order. Holds pointers into the card map, so
// it lives only while that map stays unchanged. Every walk is iterative and visits a
// card at most once, so deep chains and cycles are both safe.
class CardTree {
public:
    explicit CardTree(const UuidMap<Card>& cards);

    // The cards whose parentID is the id (which need not name a card), ascending serial.
    const QList<const Card*>& children(const QUuid& id) const;

    // Every card below the id, depth first with the highest-serial sibling first.
    QList<const Card*> descendants(const QUuid& id) const;

    // The card, its ancestors up to a limit of maxPath cards, topmost first.
    QList<const Card*> path(const QUuid& id) const { return pathIn(m_cards, id); }
    // The same walk up without an index of children, which would cost the whole deck.
    static QList<const Card*> pathIn(const UuidMap<Card>& cards, const QUuid& id);

    static constexpr qsizetype maxPath = 10000;

    // Ascending serial, ties by id, so every listing is stable.
    static bool serialOrder(const Card* a, const Card* b);

private:
    const UuidMap<Card>& m_cards;
    QHash<QUuid, QList<const Card*>> m_children;
};

} // namespace qh
