#pragma once

#include "Dealing/GeneratedDeal.h"
#include "Dealing/PartialCard.h"
#include "Providers/AIError.h"
#include "Session/DealingState.h"
#include "Session/DealingTasks.h"
#include "Session/PendingSlot.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSet>
#include <QUuid>

#include <functional>
#include <optional>

namespace qh {

struct Card;
class DealingSeams;
struct Motion;
struct Project;
class SessionClock;

// The slots the model fills and the tasks filling them: it owns what the dealing shows
// (DealingState), the running tasks and the latest walked door's slot, starts the opening
// deal, a walked door's and another direction's, and carries a slot from its place on the
// table through its previews to its card, its failure, another try, cancelling or
// dismissing it. What this asks of the open deck goes through DealingSeams.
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

    // The opening hand: three slots under the starting card, filled by one deal.
    void dealOpening();
    // Walks a door of a card that neither asks nor builds: reveals its card when walked
    // before, tries a failed slot again, else deals the answer into a slot beside the card.
    void walkDoor(const QUuid& doorID, const QUuid& cardID, bool deep, bool web);
    // One slot under the starting card, in a direction not dealt yet.
    void dealAnotherDirection();
    // The opening deal of a changed starting thought, which joins its undo step.
    void joinRethink(const std::optional<QUuid>& taskID) { m_rethinkDeal = taskID; }

    // Makes the cards of a hand in the slots still pending, in slot order, children of
    // `parent` on their slots' branches, and inserts them into `after`; gives their ids.
    QList<QUuid> placeHand(
        const QList<GeneratedCard>& cards, const QList<QUuid>& slotIDs, const Card& parent, Project& after);
    // The placed cards fly in from `from` one after another, and the hand's slots go.
    void arriveHand(const QList<QUuid>& placed, QPointF from, const QList<QUuid>& slotIDs);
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
    void finishOpening(const GeneratedDeal& deal, const QList<QUuid>& slotIDs, const QUuid& taskID);
    // Asks the model for the card of a walked door's or another direction's slot.
    void runExplore(const PendingSlot& slot);
    void finishExplore(const QUuid& slotID, const GeneratedCard& generated, QPointF parentCenter);

    DealingSeams& m_seams;
    SessionClock& m_clock;
    DealingState m_state;
    DealingTasks m_tasks; // model tasks by task id, and the slots they fill
    std::optional<QUuid> m_latestDoorSlot;
    std::optional<QUuid> m_rethinkDeal;
};

} // namespace qh
