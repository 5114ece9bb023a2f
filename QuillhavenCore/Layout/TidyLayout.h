#pragma once

#include "Model/Card.h"

#include <QHash>
#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QUuid>

namespace qh {
struct Card;
struct Project;
} // namespace qh

// The tidy arrangement of a deck's tree: the root stays put, its children are dealt into
// four groups (left, right, below, above), and each group is laid out as a layered tree,
// below and above in rows, left and right in columns. Cards about to be added take part
// as if they were already in the deck.
namespace qh::TidyLayout {

inline constexpr double gapX = 64; // between sibling subtrees in a row, and between columns
inline constexpr double gapY = 54; // between rows, and between sibling subtrees in a column

enum class Side { Left, Right, Down, Up };

// A card about to be added (a pending placeholder of a card being dealt).
struct Incoming {
    QUuid id;
    QUuid parentID;
    // Its place among its siblings on the scale of the parent's door index; 900 when it
    // came through no door.
    qint64 order = 900;
    qint64 branch = 0; // used only for a child of the root
    QSizeF size;

    bool operator==(const Incoming&) const = default;
};

// The tidy top-left corner of the root, of every card of the root's tree that is not
// hidden under a collapsed card, and of every incoming card that can be attached. Cards
// missing from the table are not rearranged.
QHash<QUuid, QPointF> positions(const Project& project, const QList<Incoming>& incoming);

// Moves the cards of the tree to their tidy places (sparing hand-placed ones when asked
// and never moving the root), then moves free-standing cards that overlap something to
// the nearest free spot, with their subtrees. True when it changed the deck.
bool apply(Project& project, const QList<Incoming>& incoming, bool keepHandPlaced);

// Whether the person has placed any card below the root by hand.
bool isHandArranged(const Project& project);
// The same below a root the caller found already.
bool isHandArranged(const Project& project, const Card& root);

// Forgets hand placement in the root's tree and applies the tidy arrangement.
void tidyUp(Project& project);

} // namespace qh::TidyLayout
