#pragma once

#include "BuildMode/BuildManager.h"
#include "Model/AgentKind.h"
#include "Model/BuildGoal.h"
#include "Model/BuildVariant.h"
#include "Model/Card.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>

#include <optional>

namespace qh {

class Preferences;
class ProjectSession;
class TaskRunner;

// The open deck's build requests: each turns into a build card with a queued run under
// the card it came from, and one job for the build manager. A request first passes its
// gates (an installed agent program, a spending limit the agent can keep, a folder,
// the person's consent, no other path's changes in the folder); a gate that refuses
// tells the person with a notice and leaves the deck as it was. The canvas context of
// the run's brief, and the card's place, are worked out on the task runner; the card
// and the job come back together on the GUI thread. GUI thread only.
class BuildRequests final {
public:
    // One request, as the person's action words it.
    struct Request {
        QString instruction; // what the agent is to do
        QString label; // the request's wording; the card's title
        QUuid from; // the card the build card hangs under
        std::optional<QUuid> via; // the door of `from` the run answers
        std::optional<QString> resume; // an agent session to continue
        std::optional<AgentKind> agent; // none: the deck's or the person's
        std::optional<QString> extra; // request material below the canvas context
        std::optional<QString> folder; // none: the deck's folder
        std::optional<BuildVariant> variant;
        std::optional<BuildGoal> goal;
    };

    static constexpr double cardWidth = 300;
    static constexpr double cardHeight = 220; // until measured
    static constexpr qint64 receiptBudget = 8000;

    BuildRequests(Preferences& prefs, BuildManager& manager, TaskRunner& runner);

    // "Build this" on a card: a run that builds what the card says. A card with an agent's
    // question does nothing; a build card is revealed instead of built again.
    void buildThis(ProjectSession& session, const QUuid& cardID);
    // The one way a run is asked for; returns at once.
    void startBuild(ProjectSession& session, Request request);

    // The notices of the gates that refuse.
    static QString needsAgentText();
    static QString dollarLimitText();
    static QString needsFolderText();
    static QString needsConsentText();
    static QString otherPathText();

private:
    // A request that passed every gate, with what the gates chose.
    struct Passed {
        Request request;
        AgentKind agent = AgentKind::ClaudeCode;
        QString binary;
        QString folder;
    };
    // What the task runner worked out for the new card.
    struct Prepared {
        QString brief;
        ContextReceipt receipt;
        QPointF at;
        qint64 branch = 0;
    };

    // The agent gate: `found` hears the agent and its program, or nothing when none is
    // installed.
    void findAgent(ProjectSession& session, const Request& request,
        std::function<void(const std::optional<std::pair<AgentKind, QString>>&, bool dropResume)> found);
    void passGates(ProjectSession& session, Request request, AgentKind agent, const QString& binary);
    // The card with its queued run, measured, before it has a place.
    Card makeCard(ProjectSession& session, const Passed& passed) const;
    void create(ProjectSession& session, const Passed& passed, Card card, const Prepared& prepared);
    BuildManager::Job makeJob(const Project& deck, const Passed& passed, const Card& card) const;

    Preferences& m_prefs;
    BuildManager& m_manager;
    TaskRunner& m_runner;
    // Answers from workers reach this object only while it lives.
    QObject m_life;
};

} // namespace qh
