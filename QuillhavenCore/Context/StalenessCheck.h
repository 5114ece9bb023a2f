#pragma once

#include "Context/DeckIndex.h"
#include "Context/PolicyRevision.h"

#include <QHash>
#include <QSet>

namespace qh {

// Which cards are to blame when a recorded context has gone stale: dependencies that
// were edited or deleted, and, when the binding frame of the step changed, every policy
// card in its scope together with the root. One check serves any number of receipts of
// the same deck, so the session can judge every card after a change without indexing
// the deck or recomputing a policy revision once per card.
class StalenessCheck {
public:
    explicit StalenessCheck(const Project& project);

    // Ordered by id text; empty while the receipt is current.
    QList<QUuid> of(const ContextReceipt& receipt);

    // Judged against the card's reviewed receipt, else its own receipt, else its build
    // run's; a card without any keeps its stored list.
    QList<QUuid> of(const Card& card);

    // The cards whose change can change what of() says of the receipt, besides the
    // deck's ground-rules text, links and goal, its policy cards and its root: the
    // receipt's dependencies and, when it recorded a policy revision, every card its
    // route looked for (the anchors, each card of the lineage, its parent and the inputs
    // joined into it, whether they exist or not).
    QSet<QUuid> cardsRead(const ContextReceipt& receipt);

    // The receipt that stands for the card's context, if any.
    static const ContextReceipt* receiptOf(const Card& card);

private:
    const PolicyRevision::Route& route(const QList<QUuid>& anchors);
    QString policyRevision(const ContextReceipt& receipt);

    DeckIndex m_deck;
    QHash<QList<QUuid>, PolicyRevision::Route> m_routes;
    QHash<QString, QString> m_policyRevisions;
};

} // namespace qh
