#pragma once

#include "BuildMode/BuildManager.h"
#include "BuildSide/BuildPathChoice.h"
#include "BuildSide/BuildQuestions.h"
#include "Model/AgentKind.h"
#include "Model/BuildAccess.h"
#include "Model/BuildGoal.h"
#include "Model/BuildVariant.h"
#include "Model/Card.h"
#include "Support/Badge.h"
#include "Support/TaskHandle.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>

#include <optional>

namespace qh {

class AppPrompts;
class BuildRequestJob;
class HeightMeasurer;
class Preferences;
class ProjectSession;
class TaskRunner;

// The open deck's build requests: each is a job (`BuildRequestJob`) that turns into a
// build card with a queued run under the card it came from, and one job for the build
// manager. A request first passes its
// gates, in order: an installed agent program that builds, a spending limit the agent
// can keep, a folder that is not too broad (the folder panel asks for one when the deck
// has none), the person's consent to what agents may do, and, when another path of the
// deck last built in the folder, whether this path builds on top of that or in its own
// copy. A gate that refuses tells the person with a notice and leaves the deck as it
// was and ends the job with the notice's text; the consent and path gates instead hold a
// question (`questions()`) that the job waits on: an answer passes the gates again, no
// answer ends it. Nothing here waits: folders are looked at on the task
// runner, the panel answers later, and the canvas context of the run's brief and the
// card's place are worked out on the task runner; the card and the job come back
// together on the GUI thread. Killing a job cancels the step it waits on. GUI thread only.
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
        std::optional<BuildPathChoice::Answer> fork; // the path question answered beforehand
    };
    // Makes the path its own copy of `folder` and asks for the request again inside it.
    using OwnCopy
        = std::function<void(ProjectSession& session, const Request& request, const QString& folder)>;
    // Builds the instruction `count` ways side by side under card `from`.
    using TryWays = std::function<void(
        ProjectSession& session, const QString& instruction, const QUuid& from, int count)>;

    // What the gates chose for a request.
    struct Chosen {
        AgentKind agent = AgentKind::ClaudeCode;
        QString binary;
        QString folder;
    };
    // The starting thought of an empty deck: it becomes the starting card once an agent
    // and a folder are found.
    struct Root {
        QString thought;
        int ways = 1;
    };

    static constexpr qint64 receiptBudget = 8000;

    // `prompts` shows the folder panel; `openBuildSettings` is the "Set up" of the notice
    // that no agent is installed.
    BuildRequests(Preferences& prefs, BuildManager& manager, TaskRunner& runner, AppPrompts& prompts,
        std::function<void()> openBuildSettings = {});

    // Each way in hands back the request's job, which lives until it ends (none where
    // nothing is asked for); callers that don't follow it ignore it.
    // "Build this" on a card: a run that builds what the card says. A card with an agent's
    // question does nothing; a build card is revealed instead of built again.
    QPointer<BuildRequestJob> buildThis(ProjectSession& session, const QUuid& cardID);
    // A door of a build card walked or written: a run under the card that answers the
    // door's question, which becomes its instruction.
    QPointer<BuildRequestJob> buildNext(ProjectSession& session, const QUuid& doorID, const QUuid& cardID);
    // The composer's build request on an empty deck: the text becomes the starting card
    // (the undo step "Start Building") and its first run, or `ways` runs side by side (two
    // or more). Nothing is made until an agent and a folder are found.
    QPointer<BuildRequestJob> submitBuildRoot(ProjectSession& session, const QString& text, int ways = 1);
    // A run asked for from a card: "Build this", a door, the panel, the composer, a way
    // or an own copy all come here; returns at once. A retry (`BuildActions`) enqueues its
    // own run on the card it retries.
    QPointer<BuildRequestJob> startBuild(ProjectSession& session, Request request);
    // The jobs not ended yet, oldest first.
    QList<BuildRequestJob*> jobs() const;
    // A job's first step; only the job starts itself.
    void step(Badge<BuildRequestJob>, BuildRequestJob& job);

    // The folder panel for the deck's builds: a folder chosen there becomes the deck's
    // folder, unless it is too broad; `chosen` hears it (or nothing) later. `agent` names
    // the agent in the panel; none names the deck's.
    void chooseWorkspace(ProjectSession& session, std::optional<AgentKind> agent,
        std::function<void(std::optional<QString>)> chosen = {});

    // The questions held for the person, and their answers. No access (Cancel), or one
    // not offered for the agent, builds nothing and stores nothing; no answer to the path
    // question builds nothing and remembers nothing.
    const BuildQuestions& questions() const { return m_questions; }
    void answerBuildConsent(std::optional<BuildAccess> access);
    void answerPathChoice(std::optional<BuildPathChoice::Answer> answer, bool remember);

    // The gates as other requests pass them (a retry, several ways): the notice that no
    // agent that builds is installed, with its "Set up"; the deck's folder when it is
    // usable, else the panel's (`found` hears it later, or nothing); whether the person
    // agreed to what this agent may do; and the consent card, whose answer runs `proceed`
    // and whose refusal, or replacement by a later question, runs `dropped` (both held by
    // the question; they check what they need to live). `ensureWorkspace` hands back the
    // look at the deck's folder, when it looks.
    void needsBuilder(ProjectSession& session) const;
    TaskHandle ensureWorkspace(
        ProjectSession& session, AgentKind agent, std::function<void(std::optional<QString>)> found);
    bool consented(AgentKind agent) const;
    void askConsent(ProjectSession& session, AgentKind agent, const QString& folder,
        std::function<void()> proceed, std::function<void()> dropped = {});

    // A queued run of `agent` as the person's settings make it (model and access).
    static BuildRun queuedRun(const Preferences& prefs, AgentKind agent, const QString& folder,
        const QString& instruction, const QDateTime& now, const std::optional<QString>& resume);
    // Measures a build card's face and stores its heights.
    static void measure(HeightMeasurer& measurer, Card& card);

    // Who makes own copies of the folder; without one a path that needs its own copy
    // doesn't build and the person is told.
    void setOwnCopy(OwnCopy ownCopy) { m_ownCopy = std::move(ownCopy); }
    // Who builds several ways; without one the composer's ways build once.
    void setTryWays(TryWays tryWays) { m_tryWays = std::move(tryWays); }

    // The texts the gates show.
    static QString needsAgentText();
    // A run asked for again (a retry, other ways) before the person agreed to what agents may do.
    static QString needsConsentText();
    static QString setUpTitle();
    static QString dollarLimitText();
    static QString noOwnCopyText();
    static QString folderPanelMessage(const QString& agentName);
    static QString folderPanelButton();

private:
    // What the task runner worked out for the new card.
    struct Prepared {
        QString brief;
        ContextReceipt receipt;
        QPointF at;
        qint64 branch = 0;
    };

    static Badge<BuildRequests> key() { return {}; }
    // The job while it still waits on a step and its deck is open; a job whose deck went
    // ends there.
    static BuildRequestJob* still(const QPointer<BuildRequestJob>& job);
    QPointer<BuildRequestJob> launch(ProjectSession& session, Request request, std::optional<Root> root);
    // A gate refused: the person is told, and the job ends with the text.
    static void refuse(BuildRequestJob& job, const QString& text);
    static void drop(BuildRequestJob& job);
    // The card the request hangs under went meanwhile: the job ends.
    static bool parentGone(BuildRequestJob& job);

    // The steps, in order; each runs with the job's session open.
    void findAgent(BuildRequestJob& job);
    void passGates(BuildRequestJob& job);
    void placeRoot(BuildRequestJob& job);
    // The gates after the folder: consent and the path question.
    void passFolder(BuildRequestJob& job, bool fromWorkspace);
    // The path gate, once the task runner found which other path (`other`) last built in
    // the folder, if any.
    void passPath(BuildRequestJob& job, const std::optional<Card>& other);
    void askPath(BuildRequestJob& job, const Card& other);
    void replacePathChoice(BuildPathChoice question);
    void place(BuildRequestJob& job);
    void create(BuildRequestJob& job, Card card, const Prepared& prepared);
    // The card with its queued run, measured, before it has a place.
    Card makeCard(ProjectSession& session, const Request& request, const Chosen& chosen) const;

    // Stores the checked folder as the deck's, unless it is the deck's already.
    static void setWorkspace(ProjectSession& session, const QString& folder);
    // Runs `look` on the task runner; `seen` hears it on this thread while both live.
    TaskHandle lookAt(ProjectSession& session, const QString& folder,
        std::function<void(ProjectSession&, const QString& path, bool usable, const QString& refusedName)>
            seen);

    Preferences& m_prefs;
    BuildManager& m_manager;
    TaskRunner& m_runner;
    AppPrompts& m_prompts;
    std::function<void()> m_openBuildSettings;
    OwnCopy m_ownCopy;
    TryWays m_tryWays;
    BuildQuestions m_questions;
    // The session the held path question came from: a remembered answer goes on its deck.
    QPointer<ProjectSession> m_pathSession;
    // Answers from workers reach this object only while it lives; the jobs are its children.
    QObject m_life;
    QList<QPointer<BuildRequestJob>> m_jobs;
};

} // namespace qh
