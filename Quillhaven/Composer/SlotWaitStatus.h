#pragma once

#include "Session/PendingSlot.h"

#include <QDateTime>
#include <QString>

namespace qh {

// The waiting line of a slot being dealt: how long it has waited and "Cancel". It sits on
// the one slot of a group that carries the group's status. Its text changes once a second
// and is redrawn on its own.
class SlotWaitStatus {
public:
    // Whole seconds from `createdAt` to `now`, truncated; a slot made in the future (the
    // clock was set back) has waited 0.
    static qint64 elapsedSeconds(const QDateTime& createdAt, const QDateTime& now);
    // "7s" under a minute, then "1m 5s", "12m 40s".
    static QString elapsedText(qint64 seconds);
    // "Thinking · 7s" for under 20 seconds, then "Still working · 20s".
    static QString statusText(qint64 seconds);

    static QString cancelTitle() { return QStringLiteral("Cancel"); }
    // What "Cancel" is announced as: "Cancel opening cards" on an opening-deal slot,
    // "Cancel this answer" on any other.
    static QString cancelAccessibleName(const PendingSlot& slot);

    static bool isDeal(const PendingSlot& slot)
    {
        return std::holds_alternative<PendingSlot::Deal>(slot.kind);
    }
};

} // namespace qh
