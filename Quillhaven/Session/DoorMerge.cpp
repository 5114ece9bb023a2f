/*
 * Joins offered doors onto a card's doors. The kept current doors come first in their order, then
 * offered doors not clashing by lower-cased label with a kept one, up to a room that depends on
 * how many were kept.
 */
#include "Session/DoorMerge.h"

#include <QSet>

namespace qh::DoorMerge {

namespace {

constexpr qsizetype fullCard = 4;
constexpr qsizetype moreOnFullCard = 2;

} // namespace

QList<Door> merged(const QList<Door>& current, const QList<Door>& offered, bool replacing)
{
    QList<Door> doors;
    for (const Door& door : current) {
        if (!replacing || door.isExplored() || door.byUser)
            doors.append(door);
    }
    const qsizetype kept = doors.size();
    QSet<QString> labels;
    for (const Door& door : std::as_const(doors))
        labels.insert(door.label.toLower());
    // With 1 kept door the room is 3, filling the card to four. With 3 or 5 kept the room is 2,
    // giving 5 or 7 doors.
    const qsizetype room = kept < 3 ? fullCard - kept : moreOnFullCard;
    qsizetype added = 0;
    for (const Door& door : offered) {
        if (added == room)
            break;
        if (labels.contains(door.label.toLower()))
            continue;
        doors.append(door);
        ++added;
    }
    return doors;
}

} // namespace qh::DoorMerge
