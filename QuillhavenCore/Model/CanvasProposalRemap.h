#pragma once

#include "Model/CanvasProposal.h"

#include <QHash>
#include <QUuid>

#include <optional>

namespace qh {

// The proposal with every card it names taken through the map from old to new card ids,
// under a fresh id of its own; nothing when the map lacks the run, a card a change
// names, or an input or dependency of its receipt. Cards the receipt only mentions
// among its inclusions and omissions are cleared when the map lacks them.
std::optional<CanvasProposal> remapped(const CanvasProposal& proposal, const QHash<QUuid, QUuid>& cards);

} // namespace qh
