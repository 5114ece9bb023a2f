/*
 * Preview door ids come from the slot id: byte 0 flipped by a fixed mask, byte 15 by index+1.
 */
#include "Session/PendingSlot.h"

namespace qh {

QUuid PendingSlot::previewDoorID(const QUuid& slotID, int index)
{
    QByteArray bytes = slotID.toRfc4122();
    bytes[0] = char(quint8(bytes[0]) ^ 0xD0);
    bytes[15] = char(quint8(bytes[15]) ^ quint8(index + 1));
    return QUuid::fromRfc4122(bytes);
}

} // namespace qh
