/*
 * Answers the keyboard's focus questions from the deck alone. Every function reads the Project
 * without changing it and returns an id, a door index, a fork or a rectangle for the session to
 * reveal. The card searches use serial order so that ties land the same way each time.
 */
#include "Session/FocusMoves.h"

#include "Model/CardTree.h"
#include "Model/Project.h"

#include <QSet>

#include <cmath>

namespace qh::FocusMoves {

namespace {

QRectF unite(const QRectF& a, const QRectF& b)
{
    // Not QRectF::united, which skips rectangles without area.
    const double left = std::min(a.left(), b.left());
    const double top = std::min(a.top(), b.top());
    return { left, top, std::max(a.right(), b.right()) - left, std::max(a.bottom(), b.bottom()) - top };
}

} // namespace

std::optional<QUuid> nearest(const Project& project, const QUuid& from, CardLayout::Direction direction)
{
    const Card* start = project.cards.find(from);
    if (!start)
        return std::nullopt;
    QList<const Card*> cards;
    cards.reserve(project.cards.size());
    for (const Card& card : project.cards)
        cards.append(&card);
    // Visiting cards in serial order, with the strict less-than below, makes the lower serial win
    // a tie.
    std::sort(cards.begin(), cards.end(), CardTree::serialOrder);

    const QPointF centre = start->center();
    const Card* best = nullptr;
    double bestScore = 0;
    for (const Card* card : cards) {
        if (card->id == from)
            continue;
        const double dx = card->center().x() - centre.x();
        const double dy = card->center().y() - centre.y();
        double along = 0;
        double across = 0;
        // along is the distance in the chosen direction and across the sideways offset; Left and
        // Up negate the axis.
        switch (direction) {
        case CardLayout::Direction::Left:
            along = -dx, across = dy;
            break;
        case CardLayout::Direction::Right:
            along = dx, across = dy;
            break;
        case CardLayout::Direction::Down:
            along = dy, across = dx;
            break;
        case CardLayout::Direction::Up:
            along = -dy, across = dx;
            break;
        }
        // A card exactly 20 points along, or one behind the start, is never a candidate.
        if (!(along > leastAlong))
            continue;
        // Example for Right: a card 100 right and 30 down scores 100 + 2.2 × 30 = 166. It beats a
        // level card 180 to the right, which scores 180.
        const double score = along + acrossWeight * std::abs(across);
        if (!best || score < bestScore) {
            best = card;
            bestScore = score;
        }
    }
    return best ? std::optional(best->id) : std::nullopt;
}

std::optional<QUuid> parent(const Project& project, const QUuid& of)
{
    const Card* card = project.cards.find(of);
    if (!card)
        return std::nullopt;
    if (card->parentID)
        return card->parentID;
    // When several links end at the card, the first in list order gives the parent.
    for (const Link& link : project.links) {
        if (link.to == of)
            return link.from;
    }
    return std::nullopt;
}

std::optional<QUuid> latestChild(const Project& project, const QUuid& of)
{
    const Card* latest = nullptr;
    for (const Card& card : project.cards) {
        if (card.parentID != of)
            continue;
        // Among equal serials the first in child order (lower id) stays.
        if (!latest || card.serial > latest->serial
            || (card.serial == latest->serial && card.id < latest->id))
            latest = &card;
    }
    return latest ? std::optional(latest->id) : std::nullopt;
}

std::optional<int> steppedCursor(std::optional<int> cursor, int step, int doorCount)
{
    // With no doors the cursor comes back unchanged, even when it is none.
    if (doorCount <= 0)
        return cursor;
    // Without a cursor, a step of 0 or less counts as backward and takes the last door.
    if (!cursor)
        return step >= 1 ? 0 : doorCount - 1;
    // Wide enough for any step, and never negative before the modulo.
    const qint64 moved = (qint64(*cursor) + step) % doorCount + doorCount;
    return int(moved % doorCount);
}

std::optional<Fork> backToFork(const Project& project, const QUuid& from)
{
    const Card* card = project.cards.find(from);
    const Card* above = card && card->parentID ? project.cards.find(*card->parentID) : nullptr;
    QSet<QUuid> visited;
    // visited ends the walk should parent ids ever lead back to a card already seen.
    while (above && !visited.contains(above->id)) {
        visited.insert(above->id);
        // Doors are tested in order, so the lowest unwalked index is returned.
        for (qsizetype i = 0; i < above->doors.size(); ++i) {
            if (!above->doors[i].isExplored())
                return Fork { above->id, int(i) };
        }
        above = above->parentID ? project.cards.find(*above->parentID) : nullptr;
    }
    // Reached when no ancestor has an unwalked door, which includes a missing card or one without
    // a parent.
    if (const auto root = project.root())
        return Fork { root->id, std::nullopt };
    return std::nullopt;
}

std::optional<QRectF> branchRect(const Project& project, const QUuid& of)
{
    const Card* card = project.cards.find(of);
    if (!card)
        return std::nullopt;
    QRectF rect = card->frame();
    if (card->parentID) {
        if (const Card* parent = project.cards.find(*card->parentID))
            rect = unite(rect, parent->frame());
    }
    // A card without a collapsed value counts as unfolded.
    if (!card->collapsed.value_or(false)) {
        for (const Card* below : CardTree(project.cards).descendants(of))
            rect = unite(rect, below->frame());
    }
    return rect;
}

} // namespace qh::FocusMoves
