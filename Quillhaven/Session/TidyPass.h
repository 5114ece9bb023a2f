#pragma once

#include "Layout/TidyLayout.h"
#include "Model/Project.h"
#include "Session/PendingSlot.h"

#include <QList>

namespace qh {

// One run of the automatic tidy over a deck and its pending slots, without the session:
// which slots take part as cards about to arrive, and where the tidy layout puts the
// cards and the slots.
namespace TidyPass {

// A slot hanging from a door takes that door's place among the parent's children;
// any other slot, or one whose door is gone, comes after every door.
inline constexpr qint64 afterDoors = 900;

// The slots still waiting for a card whose parent is in the deck, in list order.
QList<TidyLayout::Incoming> incoming(const Project& project, const QList<PendingSlot>& pending);

struct Result {
    Project project;
    bool changed = false; // whether any card moved
    QList<PendingSlot> pending; // each slot with a tidy place moved there
};

// Lays the deck out tidily around the pending slots, sparing hand-placed cards.
Result run(const Project& project, const QList<PendingSlot>& pending);

} // namespace TidyPass

} // namespace qh
