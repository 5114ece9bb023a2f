#pragma once

#include "Dealing/DealerProfile.h"
#include "Providers/AIError.h"
#include "Providers/AIProvider.h"
#include "Session/DealingSettings.h"
#include "Session/Motion.h"
#include "Support/CancellationToken.h"

#include <QList>
#include <QRectF>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

namespace qh {

class Dealer;
struct Card;
struct Project;

// What the dealing controller asks of the open deck: reading it and changing it through
// its funnel, the model and its settings, measuring and placing, running the model's work
// off the GUI thread, and what the rest of the session does once a card landed.
class DealingSeams {
public:
    // Work for the model: runs on the task runner with the task's token and gives back
    // what to do on the GUI thread, which runs only while the deck is open.
    using Job = std::function<std::function<void()>(const CancellationToken&)>;

    // Runs `change` so that every signal it raises carries `motion`.
    virtual void runAnimated(const Motion& motion, const std::function<void()>& change) = 0;
    // The deck as it stands, and whether it was discarded.
    virtual const Project& dealtDeck() const = 0;
    virtual bool dealingDiscarded() const = 0;
    // Puts a changed copy of the deck in place; with a name, as an undo step.
    virtual void commitDealt(Project after, const std::optional<QString>& undoName) = 0;
    // The name a deck carries until the opening deal names it.
    virtual QString provisionalDeckName(const QString& thought) const = 0;

    // missingKey while no model can be used; the reaction to an error that stops a deal.
    virtual std::optional<AIError> readinessError() const = 0;
    virtual void reactToError(const AIError& error, bool explainedInPlace) = 0;
    virtual void openModelSettings() = 0;
    virtual DealingSettings dealingSettings() const = 0;
    virtual Dealer makeDealer(bool deep) const = 0;
    virtual DealerProfile profile() const = 0;
    // Tracks `job` as the task `taskID` filling the slots.
    virtual void trackDeal(const QUuid& taskID, const QList<QUuid>& slotIDs, Job job) = 0;
    // What shows the cards of a streaming reply on the slots.
    virtual PartialTextCallback previewsFor(const QList<QUuid>& slotIDs) = 0;

    // Measures a new card's height, with or without the root row.
    virtual void measureDealt(Card& card, bool rootRow) = 0;
    // The next free branch under the starting card.
    virtual qint64 nextRootBranch() const = 0;
    // How far down its card a door's row stands, in the current theme.
    virtual std::optional<double> doorAnchor(const Card& card, const QUuid& doorID) const = 0;
    // The cards dealt from a source card, asked again.
    virtual void dealFromSource(const QUuid& sourceID) = 0;

    // The camera brings dealt places into view.
    virtual void showDealt(const QList<QRectF>& places) = 0;
    // Focus goes to the card a door was walked from.
    virtual void focusWalked(const QUuid& cardID) = 0;
    // A walked door's card, already on the table, is shown and focused.
    virtual void revealWalked(const QUuid& target) = 0;
    // Ends the arrival of the cards two seconds from now.
    virtual void clearFreshLater(const QList<QUuid>& ids) = 0;
    // A walked door's (or another direction's) card landed under `parent`; `latest`: it
    // answers the door walked last.
    virtual void explored(const Card& card, const Card& parent, bool latest) = 0;

protected:
    ~DealingSeams() = default;
};

} // namespace qh
