#pragma once

#include "Session/PendingSlot.h"

#include <QList>

namespace qh {

struct Project;

namespace RootBranch {

// The branch the next card directly under the starting card takes: one past the
// highest branch among the starting card's children and the slots waiting under it
// (without a starting card, the cards without a parent); 0 when there are none.
qint64 next(const Project& project, const QList<PendingSlot>& pending);

} // namespace RootBranch
} // namespace qh
