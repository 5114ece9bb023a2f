/*
 * Judges receipts against one indexed copy of the deck, naming the changed dependencies and, when
 * the policy digest differs, every policy card in scope plus the root. Routes are cached by anchor
 * list and policy revisions by anchors, operation and door. These caches hold only while the deck
 * stays as it was indexed, so each check serves one state of the project.
 */
#include "Context/StalenessCheck.h"

#include "Context/CardRevision.h"
#include "Context/ContextRoutes.h"

#include <QSet>

#include <algorithm>

namespace qh {

StalenessCheck::StalenessCheck(const Project& project)
    : m_deck(project)
{
}

QList<QUuid> StalenessCheck::of(const ContextReceipt& receipt)
{
    QSet<QUuid> stale;
    for (const ContextDependency& dependency : receipt.dependencies) {
        const Card* card = m_deck.card(dependency.cardID);
        // A dependency counts as stale both when its card is gone and when its revision differs
        // from the recorded one.
        if (!card || CardRevision::of(*card) != dependency.revision)
            stale.insert(dependency.cardID);
    }
    // An empty recorded revision means the receipt kept none, so policy is not judged. When the
    // revision differs, the digest cannot say which text changed, so every card that feeds it is
    // blamed.
    if (!receipt.policyRevision.isEmpty() && policyRevision(receipt) != receipt.policyRevision) {
        for (const Card* card : PolicyRevision::policyCardsInScope(m_deck, route(receipt.inputCardIDs)))
            stale.insert(card->id);
        if (const Card* root = m_deck.root())
            stale.insert(root->id);
    }
    // The set has already merged cards blamed both as dependencies and as policy cards.
    QList<QUuid> ids(stale.cbegin(), stale.cend());
    std::sort(ids.begin(), ids.end(), ContextRoutes::idTextLess);
    return ids;
}

QList<QUuid> StalenessCheck::of(const Card& card)
{
    if (const ContextReceipt* receipt = receiptOf(card))
        return of(*receipt);
    // Without any receipt the card's stored list stands, or an empty list when it has none.
    return card.staleDependencies.value_or(QList<QUuid> {});
}

QSet<QUuid> StalenessCheck::cardsRead(const ContextReceipt& receipt)
{
    QSet<QUuid> read;
    for (const ContextDependency& dependency : receipt.dependencies)
        read.insert(dependency.cardID);
    // A receipt without a policy revision depends only on its listed cards.
    if (receipt.policyRevision.isEmpty())
        return read;
    // A card the walk looked for and did not find counts too: its coming changes the route.
    for (const QUuid& anchor : receipt.inputCardIDs)
        read.insert(anchor);
    for (const Card* card : route(receipt.inputCardIDs).lineage) {
        read.insert(card->id);
        if (card->parentID)
            read.insert(*card->parentID);
        for (const Link* join : m_deck.joinsInto(card->id))
            read.insert(join->from);
    }
    return read;
}

const ContextReceipt* StalenessCheck::receiptOf(const Card& card)
{
    // The first of these three receipts that exists wins: the reviewed receipt, then the card's
    // own, then the build run's.
    if (card.reviewedReceipt)
        return &*card.reviewedReceipt;
    if (card.contextReceipt)
        return &*card.contextReceipt;
    if (card.build && card.build->contextReceipt)
        return &*card.build->contextReceipt;
    return nullptr;
}

const PolicyRevision::Route& StalenessCheck::route(const QList<QUuid>& anchors)
{
    // Worked out once per distinct anchor list. The list is compared in order, so the same anchors
    // in another order get a separate entry.
    auto known = m_routes.constFind(anchors);
    if (known == m_routes.constEnd())
        known = m_routes.insert(anchors, PolicyRevision::route(m_deck, anchors));
    return known.value();
}

QString StalenessCheck::policyRevision(const ContextReceipt& receipt)
{
    // Receipts of one step share their anchors, operation and door; the deck does not
    // change while this check lives, so their policy revision is worked out once.
    QStringList keyParts;
    for (const QUuid& id : receipt.inputCardIDs)
        keyParts.append(ContextRoutes::idText(id));
    keyParts.append(enumCodec<ContextOperation>.encode(receipt.operation));
    keyParts.append(receipt.inputDoorID ? ContextRoutes::idText(*receipt.inputDoorID) : QString());
    // For example two anchors, an operation and no door give "a,b,op," with an empty last part.
    // The door slot stays even when empty, so a door-less key never matches one with a door.
    const QString key = keyParts.join(QLatin1Char(','));
    const auto known = m_policyRevisions.constFind(key);
    if (known != m_policyRevisions.constEnd())
        return known.value();
    const QString revision = PolicyRevision::of(
        m_deck, route(receipt.inputCardIDs), receipt.inputCardIDs, receipt.operation, receipt.inputDoorID);
    m_policyRevisions.insert(key, revision);
    return revision;
}

} // namespace qh
