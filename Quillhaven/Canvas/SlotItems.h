#pragma once

#include "Canvas/WorldItem.h"

#include <QHash>
#include <QList>
#include <QUuid>

#include <functional>
#include <memory>

class QPainter;

namespace qh {

class OpenDeck;
struct PendingSlot;

// The items on the table that are not cards: a slot for each card being dealt (made by
// the maker given, else a breathing back), the backs standing in for a synthesis, and
// the slots that left the list while they fade out where they stood. Each item knows
// when it came on the table, the time its own animation runs from.
class SlotItems {
public:
    using Maker = std::function<std::unique_ptr<WorldItem>(const PendingSlot& slot)>;

    // How opaque a slot is, seconds after it left the list: an ease-out over 0.2 s.
    static double leavingOpacity(double seconds);

    // A new maker makes every slot's item again at the next sync.
    void setMaker(Maker maker);
    // Follows the session's slots and synthesis places. fadeNow is the session clock in
    // seconds, which a leaving slot's fade runs on; repaint redraws the view under a
    // world rectangle, for an item that asks between frames.
    void sync(const OpenDeck& session, double fadeNow, const WorldItem::RepaintRequest& repaint);

    WorldItem* slot(const QUuid& id) const { return m_slots.value(id).get(); }
    const QList<std::shared_ptr<WorldItem>>& synthesis() const { return m_synthesis; }
    // The item of a shown slot whose region lies under a world point, and that region.
    WorldItem* itemAt(const OpenDeck& session, QPointF world, int* region) const;
    // Whether any item changes with time, so the table keeps drawing frames.
    bool animating() const;

    // Paints an item, its time counted from when it first came on the table (now, in
    // milliseconds, on the table's clock).
    void paint(QPainter& painter, WorldItem& item, WorldItem::Paint paint, qint64 now);
    // Paints the slots fading out that meet cull; whether any still is.
    bool paintLeaving(
        QPainter& painter, const QRectF& cull, WorldItem::Paint paint, double fadeNow, qint64 now);

private:
    Maker m_maker;
    QHash<QUuid, std::shared_ptr<WorldItem>> m_slots;
    QList<std::shared_ptr<WorldItem>> m_synthesis;
    QHash<QUuid, qint64> m_shownAt;
    struct Leaving {
        std::shared_ptr<WorldItem> item;
        double leftAt = 0; // on the session's clock, in seconds
    };
    QHash<QUuid, Leaving> m_leaving;
};

} // namespace qh
