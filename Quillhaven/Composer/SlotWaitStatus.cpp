/*
 * Turns a slot's age into the waiting line's words: elapsedSeconds gives whole seconds, which
 * statusText prefixes with a state word and renders through elapsedText.
 */
#include "Composer/SlotWaitStatus.h"

#include <algorithm>

namespace qh {

qint64 SlotWaitStatus::elapsedSeconds(const QDateTime& createdAt, const QDateTime& now)
{
    // Integer division truncates toward zero, so a slot 0.4 s in the future reads 0 too.
    return std::max<qint64>(0, createdAt.msecsTo(now) / 1000);
}

QString SlotWaitStatus::elapsedText(qint64 seconds)
{
    if (seconds < 60)
        return QStringLiteral("%1s").arg(seconds);
    // At 125 seconds this gives "2m 5s"; the seconds are not zero-padded, so 61 reads "1m 1s".
    return QStringLiteral("%1m %2s").arg(seconds / 60).arg(seconds % 60);
}

QString SlotWaitStatus::statusText(qint64 seconds)
{
    const QString state = seconds < 20 ? QStringLiteral("Thinking") : QStringLiteral("Still working");
    return state + QStringLiteral(" · ") + elapsedText(seconds);
}

QString SlotWaitStatus::cancelAccessibleName(const PendingSlot& slot)
{
    return isDeal(slot) ? QStringLiteral("Cancel opening cards") : QStringLiteral("Cancel this answer");
}

} // namespace qh
