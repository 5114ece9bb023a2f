#pragma once

#include "Model/Project.h"
#include "Session/OpenDeck.h"

#include <QList>
#include <QRectF>
#include <QSet>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

namespace qh {

class AIError;
class BuildCommands;
class CancellationToken;
class Dealer;
class DealingState;
class DealingTasks;
class DeckSearch;
class HeightMeasurer;
class PanelState;
class ReplayState;
class SessionViewState;
struct BuildGoal;
struct Camera;

// What the owners the session hands out (navigator, overlays, edits, thinking, landings,
// replay) may ask of it: the deck and what views read, read-only; the state objects they
// alone change (camera and selection, panels, slots, search, replay); one commit of a
// changed deck with its undo name; and the few session steps their operations continue
// into. The session implements it; an owner never sees the session's funnel or saving.
class SessionSeams {
public:
    // What views read of the open deck, the other owners and the model's work.
    virtual OpenDeck& open() = 0;
    virtual const Project& project() const = 0;
    virtual SessionClock& clock() const = 0;
    virtual SessionHost& host() const = 0;
    // The build side; none while no build controller serves the session.
    virtual BuildCommands* builds() const = 0;
    void notify(const QString& text, const std::optional<QString>& actionTitle = std::nullopt,
        double seconds = OpenDeck::noticeSeconds, std::function<void()> action = {})
    {
        open().notify(text, actionTitle, seconds, std::move(action));
    }
    // Whether the session ended for good: late answers are dropped.
    virtual bool discarded() const = 0;

    // The state the owners change; views read it through the session.
    virtual SessionViewState& viewState() = 0;
    virtual PanelState& panelState() = 0;
    virtual DealingState& dealingState() = 0;
    virtual DealingTasks& dealingTasks() = 0;
    virtual DeckSearch& searchState() = 0;
    virtual ReplayState& replayState() = 0;

    // The one commit: a changed copy of the deck takes the order of a change (stale marks
    // refreshed, stamped, assigned) and, with a name, becomes an undo step.
    virtual void commit(Project after, const std::optional<QString>& undoName) = 0;
    template<class F>
    void change(const QString& undoName, F&& edit)
    {
        Project after = project();
        edit(after);
        commit(std::move(after), undoName);
    }
    template<class F>
    void changeWithoutUndo(F&& edit)
    {
        Project after = project();
        edit(after);
        commit(std::move(after), std::nullopt);
    }

    // Saving, undo, measuring and the build side.
    virtual void scheduleSave() = 0;
    virtual const Camera& lastSavedCamera() const = 0;
    virtual void offerUndo(const QString& text) = 0;
    virtual void stopBuilds(const QSet<QUuid>& under) = 0;
    virtual HeightMeasurer& heightMeasurer() const = 0;
    // Where the slots waiting for the model stand, and the end of new cards' arrival two
    // seconds from now.
    virtual QList<QRectF> pendingRects() const = 0;
    virtual void clearFreshLater(const QList<QUuid>& ids) = 0;
    // Keeps a deck not arranged by hand in the tidy tree; pushes apart the cards that
    // overlap after some grew, no undo step.
    virtual void tidy(bool animated) = 0;
    virtual void makeRoom() = 0;

    // The model: missingKey while none can be used, the reaction to an error that stops
    // an action, and a dealer for a copy of the deck.
    virtual std::optional<AIError> readinessError() const = 0;
    virtual void reactToError(const AIError& error, bool explainedInPlace) = 0;
    // Nothing while a model can be used; else what stops it, reacted to, the model
    // settings opened for a missing key.
    virtual std::optional<AIError> refuseUnready() = 0;
    virtual Dealer makeDealer(bool deep) const = 0;
    // Work for the model: runs on the task runner with the task's token and gives back
    // what to do on the GUI thread, which runs only while the deck is open. Tracked as the
    // task `taskID` filling the slots, so that cancelling reaches it.
    using Job = std::function<std::function<void()>(const CancellationToken&)>;
    virtual void trackDeal(const QUuid& taskID, const QList<QUuid>& slotIDs, Job job) = 0;

    // The session's steps an owner's operation continues into.
    // Walks a door as usual, the reuse door of an echo card included.
    virtual void walkDoor(const QUuid& doorID, const QUuid& cardID, bool deep, bool web) = 0;
    // A run toward the goal from the goal card, through the build side.
    virtual void startGoalBuild(const QString& instruction, const QUuid& from, const BuildGoal& goal) = 0;
    // An own door just added: a build card's next build, else the door walked.
    virtual void walkOwnDoor(const QUuid& doorID, const QUuid& cardID) = 0;
    // The starting card's title edited: the deck is thought again, no forced redeal.
    virtual void changeStartingThought(const QString& thought) = 0;
    // The person's answer to an agent's question, through the build side.
    virtual void answerAgent(const QUuid& cardID, const QString& answer) = 0;
    // A card made by hand: say more about it, then its doors.
    virtual void askForMore(const QUuid& cardID) = 0;

protected:
    ~SessionSeams() = default;
};

} // namespace qh
