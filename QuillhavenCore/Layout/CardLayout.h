#pragma once

#include "Layout/Obstacles.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QUuid>

#include <optional>

namespace qh {
struct Card;
struct Project;
} // namespace qh

// Where new cards go on the canvas, and making room when cards overlap. Pure functions
// over a deck value; each placement builds its own obstacle grid and drops it again.
// Every position returned is the top-left corner of the card to be placed.
namespace qh::CardLayout {

inline constexpr double gapX = 76; // between a parent and a child beside it
inline constexpr double gapY = 30; // between siblings stacked beside a parent
inline constexpr double rowGap = 64; // between a parent and a child above or below it
inline constexpr double clearance = 18; // kept from every obstacle by a new spot
inline constexpr double groupGap = 1.4 * gapY;

enum class Direction { Left = 0, Right = 1, Down = 2, Up = 3 };

std::optional<Direction> directionFromRaw(int raw);
double dx(Direction direction);
double dy(Direction direction);
bool isHorizontal(Direction direction);

// Branch 0 goes left, 1 right, 2 down, 3 up, 4 left again; a negative branch goes right.
Direction directionForBranch(qint64 branch);

// A spot beside the parent in the branch's direction whose connector from the parent
// crosses no other card, trying columns (or rows) outward; fromY is where the connector
// leaves a left or right side of the parent.
QPointF placeChild(const Card& parent, QSizeF size, qint64 branch, const Project& project,
    const QList<QRectF>& reserved, std::optional<double> fromY);

// The ring search around near: the first free spot whose connector from
// avoidConnectorFrom crosses no card but the parent, else (after ring 41) the first
// free spot, else the spot centred on near.
QPointF findFreeSpot(QPointF near, QSizeF size, const Obstacles& obstacles,
    std::optional<QRectF> avoidConnectorFrom, std::optional<QUuid> parentID);

// A free spot near a point for a card without a parent; with connectingFrom, the spot
// whose connectors from those cards cross the fewest cards without straying far.
QPointF placeFree(QPointF near, QSizeF size, const Project& project, const QList<QRectF>& reserved,
    const QList<QRectF>& connectingFrom);

// A block of cards in rows of perRow, each column as wide as the widest card, the whole
// block on the first free spot around near. One position per size, in order.
QList<QPointF> placeGroup(const QList<QSizeF>& sizes, QPointF near, const Project& project,
    const QList<QRectF>& reserved, int perRow);

// Where a card dropped onto others (or grown over them) should go; nothing when it may
// stay where it is.
std::optional<QPointF> resolveDrop(const Card& card, const Project& project);

// Pushes cards that overlap a card above them, or sit less than half a gap under it,
// down to one gap below it, each with its whole subtree, for at most maxPasses passes.
void settle(Project& project, double gap, int maxPasses);

} // namespace qh::CardLayout
