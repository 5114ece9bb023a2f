/*
 * Turns the pending slots into incoming cards for the tidy layout and applies the layout to a copy
 * of the deck. incoming() keeps the slots whose parent is on the deck and which have not yet
 * become cards, ordered by their door's place. run() takes the positions before applying the
 * layout, then moves each slot's rect to its position.
 */
#include "Session/TidyPass.h"

namespace qh::TidyPass {

namespace {

qint64 orderOf(const PendingSlot& slot, const Card& parent)
{
    // For doors [A, B, C], a slot on door B orders 1. A slot not on a door, or on a removed door,
    // orders 900.
    const auto* door = std::get_if<PendingSlot::Door>(&slot.kind);
    if (!door)
        return afterDoors;
    for (qsizetype i = 0; i < parent.doors.size(); ++i) {
        if (parent.doors[i].id == door->doorID)
            return i;
    }
    return afterDoors;
}

} // namespace

QList<TidyLayout::Incoming> incoming(const Project& project, const QList<PendingSlot>& pending)
{
    QList<TidyLayout::Incoming> result;
    for (const PendingSlot& slot : pending) {
        const Card* parent = project.cards.find(slot.parentID);
        // A slot whose id is already a card has arrived and no longer takes part.
        if (!parent || project.cards.contains(slot.id))
            continue;
        result.append({ slot.id, slot.parentID, orderOf(slot, *parent), slot.branch, slot.rect.size() });
    }
    return result;
}

Result run(const Project& project, const QList<PendingSlot>& pending)
{
    const QList<TidyLayout::Incoming> arriving = incoming(project, pending);
    Result result { project, false, pending };
    // The positions are read while the copy still equals the input, before apply() changes it.
    const QHash<QUuid, QPointF> places = TidyLayout::positions(result.project, arriving);
    result.changed = TidyLayout::apply(result.project, arriving, true);
    for (PendingSlot& slot : result.pending) {
        const auto place = places.constFind(slot.id);
        if (place != places.constEnd())
            slot.rect.moveTopLeft(*place);
    }
    return result;
}

} // namespace qh::TidyPass
