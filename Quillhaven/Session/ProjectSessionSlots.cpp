/*
 * Manages the life of pending card slots held in m_dealingState. Each method copies the relevant
 * list or map, edits the copy and writes it back through a setter. showPreviews fills slots with
 * partial cards. fail marks slots with errors, or removes them for cancellation and a missing key.
 * retry reruns a slot according to its kind. cancelSlot cancels a slot's whole task and clears its
 * leftovers. cancelDeal and dismissSlot build on cancelSlot.
 */
#include "Session/ProjectSession.h"

namespace qh {

// What happens to pending slots when their step fails, is tried again, cancelled or
// taken off the table.

void ProjectSession::showPreviews(const QList<QUuid>& slotIDs, const QList<PartialCard>& cards)
{
    if (m_discarded)
        return;
    QList<PendingSlot> slots = m_dealingState.pending();
    bool changed = false;
    for (PendingSlot& slot : slots) {
        // cards[i] is the preview for slotIDs[i]. Slots not named, and names beyond the end of
        // cards, are left alone.
        const qsizetype i = slotIDs.indexOf(slot.id);
        // A card shows on its slot once it has a title; a failed slot shows its error.
        if (i < 0 || i >= cards.size() || slot.error || cards.at(i).isEmpty() || slot.preview == cards.at(i))
            continue;
        slot.preview = cards.at(i);
        changed = true;
    }
    // The state is written only when some preview actually changed.
    if (changed)
        m_dealingState.setPreviews(std::move(slots));
}

bool ProjectSession::showedPreview(const QUuid& slotID) const
{
    // False for an unknown id as well as for a slot without a preview.
    return std::any_of(m_dealingState.pending().begin(), m_dealingState.pending().end(),
        [&](const PendingSlot& slot) { return slot.id == slotID && slot.preview; });
}

void ProjectSession::fail(const QList<QUuid>& slotIDs, const AIError& error)
{
    const QSet<QUuid> ids(slotIDs.begin(), slotIDs.end());
    // A cancelled step leaves no failed slots behind; they are removed without an error.
    if (error.kind() == AIError::Kind::Cancelled) {
        removeSlots(ids);
        return;
    }
    QList<PendingSlot> slots = m_dealingState.pending();
    QHash<QUuid, CardEntrance> fresh = m_dealingState.fresh();
    for (const QUuid& id : slotIDs) {
        const auto slot
            = std::find_if(slots.begin(), slots.end(), [&](const PendingSlot& s) { return s.id == id; });
        if (slot == slots.end())
            continue;
        slot->error = error;
        slot->preview.reset();
        // The fresh entry is dropped so a failed slot plays no arrival.
        fresh.remove(id);
    }
    m_dealingState.setPending(std::move(slots));
    m_dealingState.setFresh(std::move(fresh));
    // The errors are written first. Then, for a missing key, the slots are removed anyway and the
    // key prompt is raised.
    if (error.kind() == AIError::Kind::MissingKey) {
        removeSlots(ids);
        m_dealingState.setNeedsKey(true);
    }
}

void ProjectSession::retry(const QUuid& slotID)
{
    QList<PendingSlot> slots = m_dealingState.pending();
    const auto found
        = std::find_if(slots.begin(), slots.end(), [&](const PendingSlot& s) { return s.id == slotID; });
    if (found == slots.end())
        return;
    // When not ready, the slot keeps its place with the readiness error, and a missing key also
    // raises the key prompt.
    if (const std::optional<AIError> readiness = readinessError()) {
        if (readiness->kind() == AIError::Kind::MissingKey)
            m_dealingState.setNeedsKey(true);
        found->error = *readiness;
        m_dealingState.setPending(std::move(slots));
        return;
    }
    // A deal slot reruns the whole opening deal; the local copy of the slots is dropped without
    // being written.
    if (std::holds_alternative<PendingSlot::Deal>(found->kind)) {
        dealOpening();
        return;
    }
    // Retrying one source slot retries its whole source: every slot of that source is removed
    // before the source is dealt again.
    if (const auto* source = std::get_if<PendingSlot::FromSource>(&found->kind)) {
        const QUuid sourceID = source->sourceID;
        slots.removeIf([&](const PendingSlot& s) {
            const auto* other = std::get_if<PendingSlot::FromSource>(&s.kind);
            return other && other->sourceID == sourceID;
        });
        m_dealingState.setPending(std::move(slots));
        m_sources.dealFromSource(sourceID);
        return;
    }
    // Other kinds reuse the same slot. Its error and preview are cleared, and a copy is taken
    // before the list moves into the state.
    found->error.reset();
    found->preview.reset();
    const PendingSlot again = *found;
    m_dealingState.setPending(std::move(slots));
    runExplore(again);
}

void ProjectSession::cancelSlot(const QUuid& slotID)
{
    // The whole task is cancelled, so every slot it owns goes with this one.
    const QUuid taskID = m_dealing.taskFor(slotID);
    QSet<QUuid> ids { slotID };
    for (const QUuid& id : m_dealing.slotsOf(taskID))
        ids.insert(id);
    m_dealing.cancel(taskID);
    removeSlots(ids);
    QHash<QUuid, CardEntrance> fresh = m_dealingState.fresh();
    QSet<QUuid> links = m_dealingState.freshLinks();
    for (const QUuid& id : std::as_const(ids)) {
        m_dealing.forgetSlot(id);
        fresh.remove(id);
        links.remove(id);
    }
    m_dealingState.setFresh(std::move(fresh));
    m_dealingState.setFreshLinks(std::move(links));
    // Forgets the latest door slot if it was among those cancelled.
    if (m_latestDoorSlot && ids.contains(*m_latestDoorSlot))
        m_latestDoorSlot.reset();
}

void ProjectSession::cancelDeal()
{
    QList<QUuid> deals;
    // The ids are collected first because cancelSlot changes the pending list.
    for (const PendingSlot& slot : std::as_const(m_dealingState.pending())) {
        if (std::holds_alternative<PendingSlot::Deal>(slot.kind))
            deals.append(slot.id);
    }
    for (const QUuid& id : std::as_const(deals))
        cancelSlot(id);
}

void ProjectSession::dismissSlot(const QUuid& slotID)
{
    // The slot's kind is read before cancelSlot removes it.
    std::optional<PendingSlot::Kind> kind;
    for (const PendingSlot& slot : std::as_const(m_dealingState.pending())) {
        if (slot.id == slotID) {
            kind = slot.kind;
            break;
        }
    }
    cancelSlot(slotID);
    // An unknown slot is still passed to cancelSlot, but nothing further happens.
    if (!kind)
        return;
    const auto* source = std::get_if<PendingSlot::FromSource>(&*kind);
    const bool deal = std::holds_alternative<PendingSlot::Deal>(*kind);
    if (!source && !deal)
        return;
    // For deal and source slots, every slot of the same deal or source is also swept away,
    // animated, even ones from other tasks.
    animate(Motion::easeOut(0.2), [&] {
        QList<PendingSlot> slots = m_dealingState.pending();
        slots.removeIf([&](const PendingSlot& s) {
            if (deal)
                return std::holds_alternative<PendingSlot::Deal>(s.kind);
            const auto* other = std::get_if<PendingSlot::FromSource>(&s.kind);
            return other && other->sourceID == source->sourceID;
        });
        m_dealingState.setPending(std::move(slots));
    });
}

} // namespace qh
