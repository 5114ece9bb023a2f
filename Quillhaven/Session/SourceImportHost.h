#pragma once

#include "Dealing/Dealer.h"
#include "Dealing/GeneratedDeal.h"
#include "Providers/AIError.h"
#include "Session/Motion.h"
#include "Support/CancellationToken.h"

#include <QList>
#include <QPointF>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

namespace qh {

struct Card;
class DealingController;
struct Project;
class SessionClock;
class SessionEdits;
class SessionHost;
class SessionNavigator;
class SourceImport;

// What the source import reads of the open deck and asks of it: the deck and its change
// funnel, the slots of its deals, the model and the work run off the GUI thread. The
// session implements it.
class SourceImportHost {
public:
    // What comes back from work off the GUI thread: it runs there while the deck lives.
    using Landing = std::function<void(SourceImport&)>;

    virtual const Project& project() const = 0;
    virtual bool isDiscarded() const = 0;
    virtual SessionHost& host() const = 0;
    virtual SessionClock& clock() const = 0;
    virtual SessionEdits& edits() const = 0;
    virtual SessionNavigator& navigator() const = 0;
    // Shows a notice for the usual time.
    virtual void tell(const QString& text) = 0;

    // Runs `work` on the host's runner; what it gives back lands on the GUI thread.
    virtual void readOffThread(std::function<Landing()> work) = 0;
    // Runs `job` as a tracked task filling the slots, landing as readOffThread does.
    virtual void trackSourceSlots(
        const QList<QUuid>& slotIDs, std::function<Landing(const CancellationToken&)> job)
        = 0;
    virtual DealingController& dealingSlots() = 0;
    virtual std::optional<AIError> readinessError() const = 0;
    virtual void reactToError(const AIError& error, bool explainedInPlace) = 0;
    // Nothing while a model can be used; else what stops it, reacted to, the model
    // settings opened for a missing key.
    virtual std::optional<AIError> refuseUnready() = 0;
    virtual Dealer makeDealer(bool deep) const = 0;

    // Creates the starting card for the thought (an undo step of its own).
    virtual void startProject(const QString& thought, bool rootRow) = 0;
    // A change of the deck on the person's behalf, as the undo step `undoName`.
    virtual void changeDeck(const QString& undoName, const std::function<void(Project&)>& edit) = 0;
    virtual void changeTo(Project after, const std::optional<QString>& undoName) = 0;
    // Makes the card the focus and the whole selection.
    virtual void focusOn(const QUuid& cardID) = 0;
    virtual void tidy(bool animated) = 0;
    virtual void runAnimated(const Motion& motion, const std::function<void()>& change) = 0;
    // Makes a hand's cards in the slots still pending and inserts them into `after`.
    virtual QList<QUuid> placeHand(
        const QList<GeneratedCard>& cards, const QList<QUuid>& slotIDs, const Card& parent, Project& after)
        = 0;
    // The placed cards fly in from `from`, and the hand's slots go.
    virtual void arriveHand(const QList<QUuid>& placed, QPointF from, const QList<QUuid>& slotIDs) = 0;

protected:
    ~SourceImportHost() = default;
};

} // namespace qh
