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

// Recomputes the stale marks of the cards of `next` that have a receipt, when
// needsRecompute() holds or `force` is set; otherwise leaves `next` untouched. A card
// with no stale dependency gets none, not an empty list.
//
// When `next` is a deck refreshed last on this thread with a few cards changed, only the
// receipt cards those cards can concern are worked out again: those that changed and
// those whose marks read one of them (a dependency, a card of the route). A change to
// the ground-rules text, the links, the goal, a policy card or the starting card, an
// unknown deck, or `force` works out every one. Returns how many were worked out.
qsizetype refresh(Project& next, const Project& previous, bool force);

} // namespace StaleRefresh
} // namespace qh
