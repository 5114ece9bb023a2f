#pragma once

#include "Model/Card.h"
#include "Model/Project.h"
#include "Session/HarnessPanel.h"
#include "Support/CancellationToken.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

namespace qh {

class SessionSeams;
struct ContextScope;
struct ProjectSummary;

// The thinking panel's operations: its pages, the context scope, review of changed
// context, waypoints, comparing alternatives, the goal and thinking brought from other
// decks (each page's operations in a file of its own, SessionThinking<Page>.cpp). Its long
// steps run one at a time under dealing().harnessBusy(); each holds a fresh token that
// cancelHarnessWork() and the session's cancelAll() cancel, and a cancelled step drops its
// result without a word.
class SessionThinking final {
public:
    explicit SessionThinking(SessionSeams& seams);
    SessionThinking(const SessionThinking&) = delete;
    SessionThinking& operator=(const SessionThinking&) = delete;

    // Shows the panel on that page; none closes it.
    void showHarness(std::optional<HarnessPanel> page);
    // The card the panel works on: the open card, else the focused one, else the root.
    std::optional<Card> harnessCard() const;
    // Stops the running step; the cards stay as they are.
    void cancelHarnessWork();
    // The panel's error line goes, as when the person picks another page.
    void clearHarnessError();
    void setContextScope(const ContextScope& scope, const QUuid& cardID);
    // A new kept decision under the card that supersedes it; the card loses its marks.
    void reviseDecision(const QUuid& cardID, const QString& title, const QString& body);
    // Ids of the cards whose baseline receipt has changed dependencies, in deck order;
    // ids, not cards, since the list is asked for on every refresh of the panel and dock.
    QList<QUuid> cardsNeedingReview() const;
    // Closes the panel and asks for the answer again with the current decisions.
    void revisitCard(const QUuid& cardID);
    // Records a fresh receipt as the card's reviewed baseline.
    void markReviewed(const QUuid& cardID);
    // Waypoints: the deck's thinking saved at the panel's card, and opened again later
    // as a separate new deck.
    void captureWaypoint(const QString& name);
    void continueFromWaypoint(const QUuid& waypointID, bool restoreWorkspace);
    // Comparing alternatives and adopting one of them.
    QList<Card> comparisonEligibleCards() const;
    QList<Card> comparisonCandidates() const;
    void comparePaths(const QList<QUuid>& cardIDs, const QList<QString>& criteria);
    void adoptAlternative(const QUuid& cardID, const QUuid& comparisonID);
    // The deck's goal for a build agent: a goal card under the panel's card, then a run.
    void submitGoal(const QString& instruction, const QList<QString>& criteria, int minutes, int steps,
        int attempts, std::optional<double> cost, bool repair);
    // A card of another deck copied under the panel's card, as material or as a decision.
    void bringMemory(const Card& card, const ProjectSummary& from, bool asDecision);
    // Loads another deck of the library off the GUI thread; `done` gets it (none when
    // missing) only for the latest request, while the session lives.
    void loadOtherDeck(const QUuid& projectID, std::function<void(std::optional<Project>)> done);
    // The reuse door of an echo card: the echoed card brought here when its deck and card
    // are still in the library, else the door walked as usual.
    void reuseEcho(const Card& echoCard, const Door& door, bool deep, bool web);
    // Cancels the running step without a word.
    void cancelStep();

private:
    // The long step of the thinking panel: busy, error line cleared, a fresh token kept.
    CancellationToken beginHarnessStep();
    // A long step's work: it runs off the GUI thread and gives back what to do with its
    // answer on the GUI thread.
    using Step = std::function<std::function<void(SessionThinking&)>(const CancellationToken&)>;
    // Runs `work` on the host's runner; what it gives back runs on the GUI thread unless
    // the token was cancelled or the session discarded meanwhile.
    void runHarnessStep(const CancellationToken& token, Step work);
    // Each entry trimmed; the empty ones dropped; order and repeats kept.
    static QList<QString> cleanedEntries(const QList<QString>& entries);
    // A new card's place and size under `parent`, measured.
    void placeUnder(Card& card, const Card& parent);

    SessionSeams& m_seams;
    std::optional<CancellationToken> m_harnessTask;
    quint64 m_otherDeckRequest = 0; // the latest loadOtherDeck(), whose answer alone lands
};

} // namespace qh
