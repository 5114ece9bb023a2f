#pragma once

#include "Context/DeckIndex.h"
#include "Model/ContextOperation.h"
#include "Model/ContextScope.h"
#include "Model/HarnessGoal.h"

#include <QSet>

#include <optional>

namespace qh {

// Where in a deck a model step stands: the lineage of its anchor cards, which scoped
// rules bind it, whether the deck's goal concerns it, the door chosen to reach a card
// and whether two folder paths name one folder. Pure functions over a deck.
namespace ContextRoutes {

// The anchors with everything above them: each card after its whole parent chain and
// after the lineages of the bridge and synthesis inputs that end at it, each card once.
// Walks iteratively, so deep chains and cycles are safe.
QList<const Card*> lineage(const DeckIndex& deck, const QList<QUuid>& anchors);

// No scope and deck scope always apply; a path scope when its owner is in the lineage;
// a run scope only when its owner is itself an anchor; a scope without owner never.
bool applies(
    const std::optional<ContextScope>& scope, const QSet<QUuid>& anchors, const QSet<QUuid>& lineage);

// "This deck", "This path" or "This run"; a card without a scope is "This deck".
QString scopeLabel(const Card& card);

bool goalApplies(const HarnessGoal& goal, const QSet<QUuid>& route, ContextOperation operation);

// "The person chose: \"<door label>\"\n" for a card dealt through a door its parent still
// has; otherwise empty.
QString chosenRoute(const Card& card, const Project& project);

// Both paths standardised and their symbolic links resolved, then compared.
bool sameFolder(const QString& a, const QString& b);

// Identifiers as the upper-case hyphenated text that receipts and digests use, and the
// order of that text.
QString idText(const QUuid& id);
bool idTextLess(const QUuid& a, const QUuid& b);

QSet<QUuid> idsOf(const QList<const Card*>& cards);

} // namespace ContextRoutes
} // namespace qh
