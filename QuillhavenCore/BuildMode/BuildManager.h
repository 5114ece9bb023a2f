#pragma once

#include "BuildMode/AgentLauncher.h"
#include "BuildMode/BuildDeck.h"
#include "BuildMode/BuildEvent.h"
#include "BuildMode/BuildOutcome.h"
#include "BuildMode/LiveBuild.h"
#include "BuildMode/RunChecks.h"
#include "BuildMode/RunTools.h"
#include "BuildMode/Snapshots.h"
#include "Context/ContextPacket.h"
#include "Context/ContextRequest.h"
#include "Model/AgentKind.h"
#include "Model/BuildAccess.h"
#include "Model/BuildRun.h"
#include "Model/GoalProgress.h"
#include "Support/SessionClock.h"
#include "Support/TaskRunner.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUuid>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace qh {

// Owns every coding-agent run of the program: one run per folder at a time, the rest
// queued in arrival order; each run launched with its canvas context, its output turned
// into live steps, its folder snapshotted around it, its checks run, its card completed
// and its goal continued. Lives on the GUI thread; git, copies and change stamps run as
// jobs of the task runner and post back through a QPointer, and an agent's output is
// parsed on its reader thread.
class BuildManager final : public QObject {
    Q_OBJECT

public:
    // One build request, for a card that already carries its queued run.
    struct Job {
        QUuid cardID;
        QUuid projectID;
        QString deckName;
        QString label; // shown in waiting texts, the title when nothing better is known
        QString folder;
        AgentKind agent = AgentKind::ClaudeCode;
        QString binary;
        QString instruction;
        QString message; // what the agent is handed
        std::optional<QString> resume; // agent session to continue
        std::optional<QString> fresh; // the message for a new session when that one is lost
        std::optional<QString> model;
        BuildAccess access = BuildAccess::Edit;
        std::optional<double> budget; // dollar cap of one launch
        int restarts = 0; // slow-start restarts so far
        std::optional<BuildRun> templateRun; // the run record the session prepared

        bool operator==(const Job&) const = default;
    };

    // What the manager is given; the deck, launcher, clock and runner are required.
    struct Services {
        BuildDeck* deck = nullptr;
        AgentLauncher* launcher = nullptr;
        SessionClock* clock = nullptr;
        TaskRunner* runner = nullptr;
        RunTools* tools = nullptr; // without it runs go without tools
        RunChecks* checks = nullptr; // without it runs are not checked
        std::shared_ptr<const Snapshots> snapshots; // without it runs keep no undo points
        // Told about each completed run in place of the announcement (tests).
        std::function<void(const QUuid& cardID, const BuildRun& run)> finished;
    };

    // Limits of the work around one run.
    static constexpr qint64 snapshotMaxFiles = 20000;
    static constexpr qint64 snapshotMaxBytes = 600000000;
    static constexpr qsizetype snapshotsKept = 80;
    static constexpr qsizetype stepsKept = 600;
    static constexpr std::chrono::milliseconds flushDelay { 200 };
    static constexpr std::chrono::seconds slowStart { 90 };
    static constexpr qint64 contextBudget = 8000;
    static constexpr qint64 minimumCanvasBudget = 400;

    // The tokens left for the canvas once the text a run must carry is counted.
    static qint64 canvasBudget(const QString& required);

    explicit BuildManager(Services services, QObject* parent = nullptr);
    ~BuildManager() override;

    // Whether a run can't start in the folder now.
    bool isBusy(const QString& folder) const;
    // Starts the job now or queues it; dropped while quitting or when its card is live.
    void enqueue(Job job);
    // Stops a queued or running build.
    void stop(const QUuid& cardID);
    // Takes a queued job back; nothing for a running one.
    std::optional<Job> withdraw(const QUuid& cardID);

    // Every queued or running build, earliest start first.
    QList<LiveBuild> running() const;
    const LiveBuild* live(const QUuid& cardID) const;
    qsizetype liveCount() const { return qsizetype(m_live.size()); }
    qsizetype waitingCount() const { return m_waiting.size(); }

    const std::optional<QString>& projectSaveError() const { return m_projectSaveError; }

    // While quitting nothing is queued or started; quitting stops the running builds.
    void setShuttingDown(bool on) { m_shuttingDown = on; }
    bool shuttingDown() const { return m_shuttingDown; }
    // Ends every agent at once, blocking briefly; for the last moment of quitting.
    void terminateAll();

    // Events parsed from a run's output, applied together at most every 0.2 s.
    void receive(const QList<BuildEvent>& events, const QUuid& cardID);
    void flush(const QUuid& cardID);

    // What runs once a deck is read or saved, on the GUI thread and only while the
    // manager lives: at once when the deck is in memory, later when it is loaded.
    using WithProject = std::function<void(BuildManager&, const std::optional<Project>&)>;
    using AfterSave = std::function<void(BuildManager&, bool saved)>;

    // The manager's ways into a deck: read, change one card, change and save a deck. A
    // change that couldn't be saved leaves `projectSaveError` saying why.
    void withProject(const QUuid& projectID, WithProject then);
    void write(const QUuid& projectID, const QUuid& cardID, bool finished, bool remeasure, bool sync,
        std::function<void(Card&)> change);
    void changeProject(const QUuid& projectID, std::function<void(Project&)> change, AfterSave then = {});

    // Undo (or redo) of a finished run's file changes in its folder as it stands now; the
    // result arrives later as a notice and the card's `undone` mark.
    void revert(const QUuid& projectID, const QUuid& cardID, bool undo);

    // Brings a finished way's changes from its copy into the main folder and records it
    // kept; with `overwrite` the way's versions of its changed files replace the main
    // folder's. A conflict on the open deck asks the person whether to overwrite.
    void keep(const QUuid& projectID, const QUuid& cardID, bool overwrite);
    // The deck's side of a kept way: the group's ways marked, the others set aside, and
    // the kept card's run describing the change to the main folder.
    static void recordKeptWay(Project& project, const QUuid& cardID, const QString& real,
        const std::optional<QString>& before, const std::optional<QString>& after,
        const QList<FileChange>& changes);

    // The snapshot store, when there is one.
    const std::shared_ptr<const Snapshots>& snapshots() const { return m_services.snapshots; }
    // The snapshots the decks' goal attempts and waypoints still point at in `folder`,
    // once every deck is read and walked on the task runner.
    void protectedSnapshots(const QString& folder, std::function<void(BuildManager&, QSet<QString>)> then);
    static QSet<QString> protectedSnapshots(const QList<Project>& projects, const QString& folder);
    bool canClearSnapshots() const
    {
        return m_live.empty() && m_undoFolders.isEmpty() && !m_cleaningSnapshots;
    }
    // Deletes the whole snapshot history and every deck's references to it.
    void clearSnapshots();

    // The services behind the agent's tools.
    // The page becomes the run's preview on its card.
    void showPage(const QString& page, const QUuid& cardID);
    // Appends evidence to the live run and its stored card; `done` hears false when the
    // run or card is gone, or the deck couldn't be saved (then `projectSaveError` says
    // why). It is called exactly once, unless the manager goes first.
    void attach(const BuildEvidence& evidence, const QUuid& cardID, const QUuid& projectID,
        std::function<void(bool attached)> done);
    // The question the run waits on, or none once the wait ended.
    void setQuestion(
        const std::optional<BuildQuestion>& question, const QUuid& cardID, const QUuid& projectID);

Q_SIGNALS:
    // A card's live build was added, changed or removed.
    void liveChanged(const QUuid& cardID);
    void projectSaveErrorChanged();
    // The files or the shown page of a folder changed; page previews reload.
    void folderChanged(const QString& folder);
    // An undo or a clearing of the snapshots began or ended (`canClearSnapshots`).
    void snapshotWorkChanged();
    // A run of the deck couldn't start because its agent program is no longer where it
    // was found; told once its card is completed. Whoever remembered the path looks again.
    void programMissing(const QUuid& projectID, AgentKind agent);

private:
    struct Launch;

    void explainWait(const Job& job);
    void start(const Job& job);
    void startWaiting();
    void launch(const Job& job, const std::optional<QString>& before);
    // The launch once its deck is read: the canvas context is compiled on the task runner,
    // then `launchWith` goes on with it, unless a stop or a newer launch came meanwhile.
    void launchOn(Job job, const std::optional<Project>& deck);
    static ContextRequest contextRequest(const Job& job, const BuildRun& run, const Card& card);
    // The text the agent is handed: the instruction with the brief, the request material
    // and the goal.
    static QString composeMessage(const Job& job, const BuildRun& run, const QString& brief);
    void launchWith(
        Job job, const std::optional<Project>& deck, std::optional<ContextPacket> packet, quint64 launch);
    // The compiled context becomes the live run's brief and receipt, and the job's message;
    // the stored card gets them from `saveContext`.
    void applyContext(Job& job, LiveBuild& build, ContextPacket packet);
    // Writes the run's receipt, and its brief when `brief` (then tells of the change), to
    // the stored card.
    void saveContext(const Job& job, const BuildRun& run, bool brief);
    // Why the run's goal keeps it from launching, if it does. Sets the job's budget.
    std::optional<QString> goalRefusal(Job& job, const LiveBuild& build, const std::optional<Project>& deck);
    // Whether the message fits the run's context budget; refuses it otherwise. The measured
    // receipt, and the brief of a context `compiled` for this launch, are saved in one write.
    bool budgetAllows(const Job& job, LiveBuild& build, bool tools, bool compiled);
    // Starts the agent program, then `watchLaunch` keeps the goal's time limit and the
    // slow-start restart.
    void startAgent(const Job& job, LiveBuild& build, const std::optional<QUrl>& tools);
    void watchLaunch(
        const Job& job, const LiveBuild& build, const std::shared_ptr<AgentLauncher::Process>& started);
    void refuse(const Job& job, const QString& reason);
    // Ends a run whose program never started; a program no longer there is worded as not
    // installed.
    void failedStart(const Job& job, const QString& reason);
    void finish(const QUuid& cardID, const Job& job, int exit, const QString& errors,
        const std::optional<QString>& lastMessage);
    void settle(const QUuid& cardID, const Job& job, BuildRun run, const QString& title, const QString& body,
        const QList<Door>& doors);
    // The settling once the snapshots to keep through the prune are known.
    void settleKeeping(const QUuid& cardID, const Job& job, BuildRun run, const QString& title,
        const QString& body, const QList<Door>& doors, const std::optional<QString>& stamp,
        QSet<QString> keeping);
    void complete(const QUuid& cardID, const Job& job, BuildRun run, const QString& title,
        const QString& body, const QList<Door>& doors, bool filesChanged);
    void announce(const QUuid& cardID, const Job& job, const QString& title, BuildRun::Status status);
    void continueGoal(const QUuid& cardID, const Job& job, const BuildRun& run);
    void continueGoalOn(const QUuid& cardID, const Job& job, const BuildRun& run, const Project& deck);
    // The goal's next attempt once its context is compiled: its card and door saved, its
    // job queued.
    void dealFollowUp(const QUuid& cardID, const Job& job, const BuildRun& run, const Project& deck,
        Card card, Door door, const QString& instruction, const QString& failureLines,
        const GoalProgress& progress, const ContextPacket& packet);
    void endUndo(const QString& canonical);
    // The undo or redo once its deck is read.
    void revertOn(const std::optional<Project>& deck, const QUuid& projectID, const QUuid& cardID, bool undo);
    // The keeping once its deck is read.
    void keepOn(
        const std::optional<Project>& deck, const QUuid& projectID, const QUuid& cardID, bool overwrite);
    // Takes a kept way's files back out of the main folder when its deck couldn't record
    // them, and tells the person.
    void restoreUnkept(const std::shared_ptr<const Snapshots>& snapshots, const QString& main,
        const QString& canonical, const QString& reason, const QString& before, const QString& after);
    void recordStop(const QUuid& projectID, const QUuid& cardID, const QString& text);
    void setProjectSaveError(const std::optional<QString>& error);
    void changed(const QUuid& cardID) { Q_EMIT liveChanged(cardID); }
    // Runs `work` on the task runner and `then` with its result back on the GUI thread.
    void offThread(std::function<std::function<void(BuildManager&)>()> work);

    Services m_services;
    bool m_shuttingDown = false;
    std::map<QUuid, LiveBuild> m_live;
    QHash<QUuid, QString> m_canonical; // each live build's folder, made canonical once
    std::optional<QString> m_projectSaveError;
    QSet<QString> m_undoFolders;
    bool m_cleaningSnapshots = false;
    QHash<QUuid, std::shared_ptr<AgentLauncher::Process>> m_processes;
    QList<Job> m_waiting;
    QHash<QUuid, Job> m_enqueued; // each live card's job as it was enqueued, for relaunches
    QHash<QUuid, BuildOutcome> m_outcomes;
    QHash<QUuid, QString> m_failures;
    QSet<QUuid> m_missingPrograms; // runs whose program wasn't there to start
    QHash<QUuid, QList<BuildEvent>> m_pendingSteps;
    std::map<QUuid, std::unique_ptr<SessionClock::Wait>> m_flushes;
    QSet<QUuid> m_restarting;
    QHash<QUuid, quint64> m_launches; // each launch waiting for its context, counted per card
    // The timers of each card's current launch; a relaunch replaces them.
    std::map<QUuid, std::unique_ptr<SessionClock::Wait>> m_goalTimers;
    std::map<QUuid, std::unique_ptr<SessionClock::Wait>> m_slowStarts;
};

} // namespace qh
