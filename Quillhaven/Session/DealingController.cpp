#include "Session/DealingController.h"

#include "Session/DealingSeams.h"

#include <algorithm>

namespace qh {

DealingController::DealingController(
    DealingSeams& seams, const Motion& motion, SessionClock& clock, std::function<void()> slotsAssigned)
    : m_seams(seams)
    , m_state(motion, clock, std::move(slotsAssigned))
{
}

// MARK: Slots on the table

QList<QRectF> DealingController::pendingRects(const std::optional<QUuid>& except) const
{
    QList<QRectF> rects;
    for (const PendingSlot& slot : m_state.pending()) {
        if (slot.id != except)
            rects.append(slot.rect);
    }
    return rects;
}

void DealingController::appendSlot(PendingSlot slot)
{
    m_seams.runAnimated(Motion::easeOut(0.2), [&] {
        QList<PendingSlot> slots = m_state.pending();
        slots.append(std::move(slot));
        m_state.setPending(std::move(slots));
    });
}

void DealingController::removeSlots(const QSet<QUuid>& ids)
{
    QList<PendingSlot> slots = m_state.pending();
    slots.removeIf([&](const PendingSlot& slot) { return ids.contains(slot.id); });
    m_state.setPending(std::move(slots));
}

// MARK: Previews, failure, another try, cancelling and dismissing

void DealingController::showPreviews(const QList<QUuid>& slotIDs, const QList<PartialCard>& cards)
{
    QList<PendingSlot> slots = m_state.pending();
    bool changed = false;
    for (PendingSlot& slot : slots) {
        const qsizetype i = slotIDs.indexOf(slot.id);
        // A card shows on its slot once it has a title; a failed slot shows its error.
        if (i < 0 || i >= cards.size() || slot.error || cards.at(i).isEmpty() || slot.preview == cards.at(i))
            continue;
        slot.preview = cards.at(i);
        changed = true;
    }
    if (changed)
        m_state.setPreviews(std::move(slots));
}

bool DealingController::showedPreview(const QUuid& slotID) const
{
    return std::any_of(m_state.pending().begin(), m_state.pending().end(),
        [&](const PendingSlot& slot) { return slot.id == slotID && slot.preview; });
}

void DealingController::fail(const QList<QUuid>& slotIDs, const AIError& error)
{
    const QSet<QUuid> ids(slotIDs.begin(), slotIDs.end());
    if (error.kind() == AIError::Kind::Cancelled) {
        removeSlots(ids);
        return;
    }
    QList<PendingSlot> slots = m_state.pending();
    QHash<QUuid, CardEntrance> fresh = m_state.fresh();
    for (const QUuid& id : slotIDs) {
        const auto slot
            = std::find_if(slots.begin(), slots.end(), [&](const PendingSlot& s) { return s.id == id; });
        if (slot == slots.end())
            continue;
        slot->error = error;
        slot->preview.reset();
        fresh.remove(id);
    }
    m_state.setPending(std::move(slots));
    m_state.setFresh(std::move(fresh));
    if (error.kind() == AIError::Kind::MissingKey) {
        removeSlots(ids);
        m_state.setNeedsKey(true);
    }
}

void DealingController::retry(const QUuid& slotID)
{
    QList<PendingSlot> slots = m_state.pending();
    const auto found
        = std::find_if(slots.begin(), slots.end(), [&](const PendingSlot& s) { return s.id == slotID; });
    if (found == slots.end())
        return;
    if (const std::optional<AIError> readiness = m_seams.readinessError()) {
        if (readiness->kind() == AIError::Kind::MissingKey)
            m_state.setNeedsKey(true);
        found->error = *readiness;
        m_state.setPending(std::move(slots));
        return;
    }
    if (std::holds_alternative<PendingSlot::Deal>(found->kind)) {
        m_seams.dealOpening();
        return;
    }
    if (const auto* source = std::get_if<PendingSlot::FromSource>(&found->kind)) {
        const QUuid sourceID = source->sourceID;
        slots.removeIf([&](const PendingSlot& s) {
            const auto* other = std::get_if<PendingSlot::FromSource>(&s.kind);
            return other && other->sourceID == sourceID;
        });
        m_state.setPending(std::move(slots));
        m_seams.dealFromSource(sourceID);
        return;
    }
    found->error.reset();
    found->preview.reset();
    const PendingSlot again = *found;
    m_state.setPending(std::move(slots));
    m_seams.exploreAgain(again);
}

void DealingController::cancelSlot(const QUuid& slotID)
{
    const QUuid taskID = m_tasks.taskFor(slotID);
    QSet<QUuid> ids { slotID };
    for (const QUuid& id : m_tasks.slotsOf(taskID))
        ids.insert(id);
    m_tasks.cancel(taskID);
    removeSlots(ids);
    QHash<QUuid, CardEntrance> fresh = m_state.fresh();
    QSet<QUuid> links = m_state.freshLinks();
    for (const QUuid& id : std::as_const(ids)) {
        m_tasks.forgetSlot(id);
        fresh.remove(id);
        links.remove(id);
    }
    m_state.setFresh(std::move(fresh));
    m_state.setFreshLinks(std::move(links));
    if (m_latestDoorSlot && ids.contains(*m_latestDoorSlot))
        m_latestDoorSlot.reset();
}

void DealingController::cancelDeal()
{
    QList<QUuid> deals;
    for (const PendingSlot& slot : std::as_const(m_state.pending())) {
        if (std::holds_alternative<PendingSlot::Deal>(slot.kind))
            deals.append(slot.id);
    }
    for (const QUuid& id : std::as_const(deals))
        cancelSlot(id);
}

void DealingController::dismissSlot(const QUuid& slotID)
{
    std::optional<PendingSlot::Kind> kind;
    for (const PendingSlot& slot : std::as_const(m_state.pending())) {
        if (slot.id == slotID) {
            kind = slot.kind;
            break;
        }
    }
    cancelSlot(slotID);
    if (!kind)
        return;
    const auto* source = std::get_if<PendingSlot::FromSource>(&*kind);
    const bool deal = std::holds_alternative<PendingSlot::Deal>(*kind);
    if (!source && !deal)
        return;
    m_seams.runAnimated(Motion::easeOut(0.2), [&] {
        QList<PendingSlot> slots = m_state.pending();
        slots.removeIf([&](const PendingSlot& s) {
            if (deal)
                return std::holds_alternative<PendingSlot::Deal>(s.kind);
            const auto* other = std::get_if<PendingSlot::FromSource>(&s.kind);
            return other && other->sourceID == source->sourceID;
        });
        m_state.setPending(std::move(slots));
    });
}

} // namespace qh
