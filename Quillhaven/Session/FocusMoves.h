#pragma once

#include "Layout/CardLayout.h"

#include <QRectF>
#include <QUuid>

#include <optional>

namespace qh {

struct Project;

// Where the keyboard moves the focus on a deck: the nearest card in a direction, the
// parent, the newest child, the door cursor, the last fork with a door not yet walked,
// and the area of a branch. Each answer is a card id (or index) the session then reveals.
namespace FocusMoves {

// A card must lie this far along the direction to be a candidate.
inline constexpr double leastAlong = 20;
// How much being off to the side counts against a card, per point.
inline constexpr double acrossWeight = 2.2;

// The card whose centre lies best in the direction from the card's centre: the
// lowest score of along + 2.2 × |across|, among cards more than 20 points along.
// Equal scores go to the lower serial.
std::optional<QUuid> nearest(const Project& project, const QUuid& from, CardLayout::Direction direction);

// The card's parent; for a card without one, the source of the first link to it.
std::optional<QUuid> parent(const Project& project, const QUuid& of);

// The child with the highest serial.
std::optional<QUuid> latestChild(const Project& project, const QUuid& of);

// The door cursor after a step over doorCount doors, wrapping at both ends; with no
// cursor a step forward takes the first door and a step back the last.
std::optional<int> steppedCursor(std::optional<int> cursor, int step, int doorCount);

struct Fork {
    QUuid cardID;
    std::optional<int> door; // the first door not yet walked
    bool operator==(const Fork&) const = default;
};
// The nearest ancestor of the card with a door not yet walked; failing that the
// root card, without a door.
std::optional<Fork> backToFork(const Project& project, const QUuid& from);

// The card with its parent and, unless it is folded, all its descendants.
std::optional<QRectF> branchRect(const Project& project, const QUuid& of);

} // namespace FocusMoves

} // namespace qh
