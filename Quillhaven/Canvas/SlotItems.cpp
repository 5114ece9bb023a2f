/*
 * Keeps one drawable item per pending dealing slot, in step with the session, plus the placeholder
 * backs shown for a synthesis in progress. sync() reuses items by slot id, makes new ones with the
 * maker or a default card back, and moves items whose slot has gone into a leaving list that
 * paintLeaving() fades out over time. m_shownAt records when each item was first painted, which
 * drives both each item's animation clock and whether a departing item fades or just vanishes.
 */
#include "Canvas/SlotItems.h"

#include "Canvas/CardBackItem.h"
#include "Faces/Tween.h"
#include "Session/DealingState.h"
#include "Session/OpenDeck.h"

#include <QPainter>

#include <algorithm>

namespace qh {

double SlotItems::leavingOpacity(double seconds)
{
    // Negative times are clamped to zero, so opacity starts at 1 and falls as the easeOut(0.2)
    // motion progresses; paintLeaving drops the item once it reaches 0.
    return 1 - Tween::progress(Tween::Motion::easeOut(0.2), std::max(seconds, 0.0));
}

void SlotItems::setMaker(Maker maker)
{
    m_maker = std::move(maker);
    // Clearing the items makes the next sync build every slot anew with the new maker.
    m_slots.clear();
}

void SlotItems::sync(const OpenDeck& session, double fadeNow, const WorldItem::RepaintRequest& repaint)
{
    QHash<QUuid, std::shared_ptr<WorldItem>> items;
    for (const PendingSlot& slot : session.dealing().pending()) {
        std::shared_ptr<WorldItem> item = m_slots.value(slot.id);
        if (item)
            item->updateSlot(slot);
        else if (m_maker)
            item = m_maker(slot);
        else
            item = std::make_shared<CardBackItem>(slot.id, slot.rect, slot.label);
        item->setRepaintRequest(repaint);
        items.insert(slot.id, item);
        // A slot that returns while fading stops fading and is drawn live again.
        m_leaving.remove(slot.id);
    }
    // A slot that leaves fades out where it stood (at once under Reduce Motion); the
    // card dealt into its place comes in over it.
    for (auto it = m_slots.cbegin(); it != m_slots.cend(); ++it) {
        if (items.contains(it.key()))
            continue;
        // Only an item that has been painted fades; one never shown, or any under Reduce Motion,
        // is dropped with its shown time.
        if (!session.reduceMotion() && m_shownAt.contains(it.key()))
            m_leaving.insert(it.key(), Leaving { it.value(), fadeNow });
        else
            m_shownAt.remove(it.key());
    }
    m_slots = std::move(items);

    m_synthesis.clear();
    const QList<QRectF>& rects = session.dealing().synthesisSlots();
    for (qsizetype i = 0; i < rects.size(); ++i) {
        const QRectF& r = rects[i];
        // Each back is inset vertically, 9% from the top and 82% of the height, keeping the full
        // width.
        const QRectF framed(r.left(), r.top() + r.height() * 0.09, r.width(), r.height() * 0.82);
        // An id of its own per place, so each back keeps its breathing.
        const QUuid id = QUuid::fromRfc4122(QByteArray(15, '\x5A') + char(i));
        if (i == 0)
            m_synthesis.append(std::make_shared<CardBackItem>(id, framed,
                QStringLiteral("Making sense of %1 cards").arg(session.dealing().synthesisCount()),
                QStringLiteral("Laying them side by side")));
        else
            m_synthesis.append(std::make_shared<CardBackItem>(id, framed, QString(), std::nullopt, 0.55));
    }
}

WorldItem* SlotItems::itemAt(const OpenDeck& session, QPointF world, int* region) const
{
    // Slots are tested in the session's pending order and the first region hit wins.
    for (const PendingSlot& slot : session.dealing().pending()) {
        if (WorldItem* item = m_slots.value(slot.id).get())
            if (const std::optional<int> found = item->regionAt(world)) {
                *region = *found;
                return item;
            }
    }
    return nullptr;
}

bool SlotItems::animating() const
{
    // Synthesis backs animate for as long as any are shown.
    if (!m_synthesis.isEmpty())
        return true;
    return std::any_of(
        m_slots.cbegin(), m_slots.cend(), [](const auto& item) { return item->isAnimating(); });
}

void SlotItems::paint(QPainter& painter, WorldItem& item, WorldItem::Paint paint, qint64 now)
{
    // Records the time of the first paint and keeps it on later paints, so seconds counts up from
    // when the item first appeared.
    const qint64 shownAt = *m_shownAt.insert(item.id(), m_shownAt.value(item.id(), now));
    paint.seconds = (now - shownAt) / 1000.0;
    item.paint(painter, paint);
}

bool SlotItems::paintLeaving(
    QPainter& painter, const QRectF& cull, WorldItem::Paint paint, double fadeNow, qint64 now)
{
    for (auto it = m_leaving.begin(); it != m_leaving.end();) {
        const double opacity = leavingOpacity(fadeNow - it->leftAt);
        WorldItem* item = it->item.get();
        if (opacity <= 0) {
            m_shownAt.remove(it.key());
            it = m_leaving.erase(it);
            continue;
        }
        // Items outside the cull rectangle are skipped but still age and can be removed.
        if (item->worldRect().intersects(cull)) {
            paint.seconds = (now - m_shownAt.value(item->id(), now)) / 1000.0;
            painter.save();
            painter.setOpacity(painter.opacity() * opacity);
            item->paint(painter, paint);
            painter.restore();
        }
        ++it;
    }
    // True while any item still fades, so the caller keeps asking for frames.
    return !m_leaving.isEmpty();
}

} // namespace qh
