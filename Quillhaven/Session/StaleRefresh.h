#pragma once

#include "Model/Project.h"

namespace qh {

// Keeps every card's stale marks true: which of the cards its recorded context saw have
// since changed their meaning or gone. Runs on the new deck of every change before it is
// assigned, and after every undo and redo.
namespace StaleRefresh {

// Whether anything staleness depends on differs: a card added, removed or changed in
// meaning (not merely moved, resized or measured), the ground rules, the links or the
// goal. Looks only at the cards that changed when one deck was copied from the other,
// else at every card; stops at the first changed one.
bool needsRecompute(const Project& next, const Project& previous);

// Recomputes the stale marks of every card of `next` that has a receipt, when
// needsRecompute() holds or `force` is set; otherwise leaves `next` untouched. A card
// with no stale dependency gets none, not an empty list.
void refresh(Project& next, const Project& previous, bool force);

} // namespace StaleRefresh
} // namespace qh
