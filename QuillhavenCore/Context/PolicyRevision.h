#pragma once

#include "Context/DeckIndex.h"
#include "Model/ContextOperation.h"

#include <optional>

namespace qh {

// One digest of everything binding or framing a step was shown: the deck's ground-rules
// text, the starting thought, the goal when it concerns the step, the rules, decisions
// and rejections in scope (with their revisions), the bridges and syntheses that feed the
// step's lineage, the doors chosen along it and the door being answered. When it differs
// from the one a receipt recorded, the answer is stale.
namespace PolicyRevision {

// The lineage of the anchors as a list and as a set, the two things every policy
// decision starts from.
struct Route {
    QList<const Card*> lineage;
    QSet<QUuid> lineageIDs;
    QSet<QUuid> anchorIDs;
};
Route route(const DeckIndex& deck, const QList<QUuid>& anchors);

// The ground rules, decisions and set-aside cards whose scope binds a step on the route,
// in serial order.
QList<const Card*> policyCardsInScope(const DeckIndex& deck, const Route& route);

QString of(const DeckIndex& deck, const QList<QUuid>& anchors, ContextOperation operation,
    const std::optional<QUuid>& doorID);
// The same with the route of the anchors already worked out.
QString of(const DeckIndex& deck, const Route& route, const QList<QUuid>& anchors, ContextOperation operation,
    const std::optional<QUuid>& doorID);

} // namespace PolicyRevision
} // namespace qh
