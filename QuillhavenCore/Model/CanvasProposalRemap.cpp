/*
 * Carries a canvas proposal over to new card ids. namesOnlyKnownCards first rejects a proposal
 * whose run, change cards, receipt inputs or dependencies are missing from the map. remapped then
 * copies the proposal under a fresh id and rewrites its ids. Because of that check, the plain
 * value() lookups always find their key. Receipt inclusions and omissions, which are not checked,
 * go through mappedElseCleared instead.
 */
#include "Model/CanvasProposalRemap.h"

#include <algorithm>

namespace qh {

namespace {

using IdMap = QHash<QUuid, QUuid>;

// An absent id stays absent; a present id with no mapping becomes absent rather than a null uuid.
std::optional<QUuid> mappedElseCleared(const std::optional<QUuid>& id, const IdMap& cards)
{
    if (!id)
        return std::nullopt;
    const auto it = cards.constFind(*id);
    if (it == cards.constEnd())
        return std::nullopt;
    return *it;
}

bool namesOnlyKnownCards(const CanvasProposal& proposal, const IdMap& cards)
{
    // The run's own build card must be in the map.
    if (!cards.contains(proposal.runID))
        return false;
    for (const CanvasProposal::Change& change : proposal.changes) {
        if ((change.from && !cards.contains(*change.from)) || (change.to && !cards.contains(*change.to)))
            return false;
        if (change.cards && !std::all_of(change.cards->begin(), change.cards->end(), [&](const QUuid& id) {
                return cards.contains(id);
            }))
            return false;
    }
    // Inclusions and omissions are not required to map; remapReceipt clears the ones that do not.
    if (const auto& receipt = proposal.receipt) {
        for (const QUuid& id : receipt->inputCardIDs) {
            if (!cards.contains(id))
                return false;
        }
        for (const ContextDependency& dependency : receipt->dependencies) {
            if (!cards.contains(dependency.cardID))
                return false;
        }
    }
    return true;
}

void remapReceipt(ContextReceipt& receipt, const IdMap& cards)
{
    for (QUuid& id : receipt.inputCardIDs)
        id = cards.value(id);
    for (ContextDependency& dependency : receipt.dependencies)
        dependency.cardID = cards.value(dependency.cardID);
    for (ContextInclusion& inclusion : receipt.included) {
        inclusion.cardID = mappedElseCleared(inclusion.cardID, cards);
        if (inclusion.scope && inclusion.scope->ownerID)
            inclusion.scope->ownerID = mappedElseCleared(inclusion.scope->ownerID, cards);
    }
    for (ContextOmission& omission : receipt.omissions)
        omission.cardID = mappedElseCleared(omission.cardID, cards);
}

} // namespace

std::optional<CanvasProposal> remapped(const CanvasProposal& proposal, const IdMap& cards)
{
    if (!namesOnlyKnownCards(proposal, cards))
        return std::nullopt;
    CanvasProposal result = proposal;
    // A fresh id, so the remapped copy never shares the original's id.
    result.id = QUuid::createUuid();
    result.runID = cards.value(proposal.runID);
    for (CanvasProposal::Change& change : result.changes) {
        change.from = mappedElseCleared(change.from, cards);
        change.to = mappedElseCleared(change.to, cards);
        if (change.cards) {
            for (QUuid& id : *change.cards)
                id = cards.value(id);
        }
    }
    if (result.receipt)
        remapReceipt(*result.receipt, cards);
    return result;
}

} // namespace qh
