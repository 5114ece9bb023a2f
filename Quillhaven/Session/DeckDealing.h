#pragma once

#include <QList>
#include <QPointF>
#include <QString>
#include <QUuid>

#include <functional>

namespace qh {

// The model's work a view may start on the open deck, and the own-door text typed per
// card. The session implements it; each answer lands only while what it answers is still
// there.
class DeckDealing {
public:
    // A model just became usable: deals the opening hand when it never was.
    virtual void modelBecameReady() = 0;
    // The starting thought becomes the root card, and the opening hand is dealt.
    virtual void submitRoot(const QString& text) = 0;
    // Walks a door: reveals its card when walked before, else deals the answer into a
    // slot beside the card.
    virtual void choose(const QUuid& doorID, const QUuid& cardID, bool deep, bool web) = 0;
    // The slots waiting for the model: try again, stop one, stop the deal, let a failed
    // one go.
    virtual void retry(const QUuid& slotID) = 0;
    virtual void cancelSlot(const QUuid& slotID) = 0;
    virtual void cancelDeal() = 0;
    virtual void dismissSlot(const QUuid& slotID) = 0;
    // Deals afresh from the starting thought, in another direction.
    virtual void dealAnotherDirection() = 0;
    // A free draft centred near a table point.
    virtual void beginDraft(QPointF at) = 0;
    // Looks for a bridge between distant cards; `force` asks even when one was just found.
    virtual void scoutBridges(bool force) = 0;
    virtual void removeDoor(const QUuid& doorID, const QUuid& cardID) = 0;
    // The text typed into a card's own-door field; the empty text forgets it.
    virtual QString doorDraft(const QUuid& cardID) const = 0;
    virtual void setDoorDraft(const QUuid& cardID, const QString& text) = 0;
    // Say more; `then` runs exactly once, also when nothing starts.
    virtual void elaborate(const QUuid& cardID, bool deep, bool web, std::function<void()> then = {}) = 0;
    // Look it up: say more with a web search.
    virtual void lookUp(const QUuid& cardID) = 0;
    virtual void toggleExpanded(const QUuid& cardID) = 0;
    // Make sense of the given cards.
    virtual void synthesize(const QList<QUuid>& ids) = 0;
    // A new starting thought throws away every card but the root and deals afresh.
    virtual void rethink(const QString& thought, bool forceRedeal) = 0;
    virtual void setDealer(const QString& id) = 0;

protected:
    ~DeckDealing() = default;
};

} // namespace qh
