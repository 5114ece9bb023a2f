#pragma once

#include "AgentTools/CanvasOperationError.h"
#include "Model/CanvasDraft.h"
#include "Model/Card.h"
#include "Support/Expected.h"

#include <QJsonObject>

namespace qh {

// Cards as agents draft them: read for shape first, then checked for content and made
// into deck cards with everything an agent may not choose set here.
namespace CanvasDrafts {

// A draft with no key beyond type, title, body, door, doors and ends, of the right types.
Expected<CanvasDraft, CanvasOperationError> parse(const QJsonObject& arguments);

// The new card under `parent`, unplaced: a clear title and a bounded body, at most four
// distinct follow-up doors of 2–24 words; never a decision, never kept or a rule.
Expected<Card, CanvasOperationError> card(
    const CanvasDraft& draft, qint64 serial, const Card& parent, CardOrigin origin);

} // namespace CanvasDrafts
} // namespace qh
