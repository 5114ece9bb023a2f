#pragma once

#include "Dealing/PartialCard.h"
#include "Providers/AIError.h"
#include "Session/DealingState.h"
#include "Session/DealingTasks.h"
#include "Session/PendingSlot.h"

#include <QList>
#include <QRectF>
#include <QSet>
#include <QUuid>

#include <functional>
#include <optional>

namespace qh {

class DealingSeams;
struct Motion;
class SessionClock;

// The slots the model fills and the tasks filling them: it owns what the dealing shows
// (DealingState), the running tasks and the latest walked door's slot, and carries a slot
// from its place on the table through its previews to its card, its failure, another try,
// cancelling or dismissing it. The session starts the deals and lands their answers; what
// this asks of the session goes through DealingSeams.
class DealingController {
public:
    DealingController(
        DealingSeams& seams, const Motion& motion, SessionClock& clock, std::function<void()> slotsAssigned);

    const DealingState& state() const { return m_state; }
    DealingState& state() { return m_state; }
    const DealingTasks& tasks() const { return m_tasks; }
    DealingTasks& tasks() { return m_tasks; }
    // The slot of the door walked last, while it waits.
    const std::optional<QUuid>& latestDoorSlot() const { return m_latestDoorSlot; }
    void setLatestDoorSlot(const QUuid& slotID) { m_latestDoorSlot = slotID; }

    // The places of the slots on the table, but the one excepted.
    QList<QRectF> pendingRects(const std::optional<QUuid>& except = std::nullopt) const;
    // A slot joins the table, easing in.
    void appendSlot(PendingSlot slot);
    void removeSlots(const QSet<QUuid>& ids);
    // Whether a waiting slot shows its card as it streams.
    bool showedPreview(const QUuid& slotID) const;
    // The cards of a streaming reply so far, card i on slot i: each slot still waiting
    // shows its card once it has a title.
    void showPreviews(const QList<QUuid>& slotIDs, const QList<PartialCard>& cards);

    // The failure path of every tracked task: the slots show the error, or go when it was
    // cancelled; a missing key takes them off and asks for the key.
    void fail(const QList<QUuid>& slotIDs, const AIError& error);
    // Asks again for a failed slot, once a model can be used.
    void retry(const QUuid& slotID);
    // Stops the task filling the slot and takes off every slot it fills.
    void cancelSlot(const QUuid& slotID);
    // Stops the opening deal.
    void cancelDeal();
    // Lets a failed slot go, with the other slots of its deal or source.
    void dismissSlot(const QUuid& slotID);

private:
    DealingSeams& m_seams;
    DealingState m_state;
    DealingTasks m_tasks; // model tasks by task id, and the slots they fill
    std::optional<QUuid> m_latestDoorSlot;
};

} // namespace qh
