#pragma once

#include "Model/Door.h"

#include <QList>

namespace qh {

// How doors the dealer offers join the doors a card has.
namespace DoorMerge {

// Replacing keeps the walked doors and the person's own; adding keeps every door. Offered
// doors whose label matches a kept one (ignoring case) are left out; the rest fill the
// card up to four doors, or add two when three or more were kept.
QList<Door> merged(const QList<Door>& current, const QList<Door>& offered, bool replacing);

} // namespace DoorMerge
} // namespace qh
