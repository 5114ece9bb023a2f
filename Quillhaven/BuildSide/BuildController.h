#pragma once

#include "BuildSide/BuildPathChoice.h"
#include "BuildSide/BuildState.h"
#include "BuildSide/PagePreviews.h"
#include "Model/BuildAccess.h"
#include "Session/BuildCommands.h"

#include <QObject>

#include <memory>

namespace qh {

class AgentBridge;
class AgentLauncher;
class AppModel;
class BuildActions;
class BuildAttention;
class BuildQuestions;
class BuildDesktop;
class BuildDeckAccess;
class BuildManager;
class BuildRequests;
class BuildRules;
class BuildWays;
class CommandChecks;
class DevServerPlans;
class DevServers;
class PageCapture;
class SavedBuildRules;
class SnapshotHistory;

// Build mode's wiring: the build manager with the decks it reaches, the agent launcher,
// the checks, the folders' snapshots and the tool endpoint of the running agents; the
// open deck's build requests; and the live runs published as `state()`. Made by whoever
// makes the application model, after it, and gone before it: it hands the model itself
// as the build side of the sessions (their build commands) and takes itself back when it
// goes; the views that need it are handed it by whoever makes them. GUI thread only.
class BuildController final : public QObject, public BuildCommands {
    Q_OBJECT

public:
    // Agents start through `launcher`, or as child processes without one; the folders'
    // undo points are kept in `snapshots`, or in a store beside the library without one.
    explicit BuildController(AppModel& app, std::unique_ptr<AgentLauncher> launcher = nullptr,
        QObject* parent = nullptr, std::shared_ptr<const Snapshots> snapshots = nullptr);
    ~BuildController() override;

    // Every coding-agent run of the program.
    BuildManager& manager() const { return *m_manager; }
    // The tool endpoint the running agents call.
    AgentBridge& bridge() const { return *m_bridge; }
    // Gives the agents' page tools and the checks their camera.
    void setCamera(std::unique_ptr<PageCapture> camera);
    // The person's always-allow rules of agent permission prompts.
    BuildRules& rules() const;
    BuildRequests& requests() const { return *m_requests; }
    // Own copies of the folder and builds tried several ways; `ways()` is the same, as the
    // session's commands reach it.
    BuildWays& copiesAndWays() const { return *m_ways; }
    // The live runs, their steps, questions and previews.
    const BuildState& state() const { return m_state; }
    // The snapshot history the Build settings show and clear.
    SnapshotHistory& snapshotHistory() const;
    // What each build card's page preview learned about its page; the previews write it.
    PagePreviews& pagePreviews() { return m_previews; }
    const PagePreviews& pagePreviews() const { return m_previews; }
    // The build folders' dev servers, and what each folder's package.json says to run.
    DevServers& devServers() const { return *m_devServers; }
    DevServerPlans& devServerPlans() const { return *m_devPlans; }
    // At quit: every dev server is told to end; nothing waits for it.
    void stopDevServers();
    // What the person does with build cards, their doors and the agents' questions.
    BuildActions& actions() const { return *m_actions; }
    // The snapshot the card's page is shown from; none for the live folder.
    std::optional<QString> pageVersion(const ProjectSession& session, const QUuid& cardID) const;
    // Pages and files go to this desktop from now on (tests record them).
    void useDesktop(std::unique_ptr<BuildDesktop> desktop);

    // ---- BuildCommands
    QList<RunningBuild> runningBuilds() const override;
    void stopBuild(const QUuid& cardID) override;
    std::shared_ptr<const Snapshots> workspaceSnapshots() const override { return m_snapshots; }
    QPointer<BuildRequestJob> buildThis(ProjectSession& session, const QUuid& cardID) override;
    void perform(ProjectSession& session, const BuildAction& action, const QUuid& cardID) override;
    bool canPerform(
        const ProjectSession& session, const BuildAction& action, const QUuid& cardID) const override;
    QPointer<BuildRequestJob> buildNext(
        ProjectSession& session, const QUuid& doorID, const QUuid& cardID) override;
    void answerAgent(ProjectSession& session, const QUuid& askCardID, const QString& answer) override;
    void acceptBuild(ProjectSession& session, const QUuid& cardID) override;
    // The composer's build request: the deck's starting card and its first run, or that
    // many ways side by side.
    QPointer<BuildRequestJob> submitBuildRoot(
        ProjectSession& session, const QString& text, int ways = 1) override;
    QPointer<BuildRequestJob> submitBuild(
        ProjectSession& session, const QString& text, const std::optional<QUuid>& aim, int ways) override;
    QPointer<BuildRequestJob> startGoalBuild(ProjectSession& session, const QString& instruction,
        const QUuid& from, const BuildGoal& goal) override;
    SessionWays* ways() const override;
    void openBuildSettings() override;

    // ---- What the views reach

    // The consent and path questions held for the person, and their answers.
    const BuildQuestions& questions() const;
    void answerBuildConsent(std::optional<BuildAccess> access);
    void answerPathChoice(std::optional<BuildPathChoice::Answer> answer, bool remember);
    // The folder panel of the deck's builds, for the panel and the composer's build row.
    void chooseWorkspace(ProjectSession& session, std::function<void()> chosen) override;

private:
    AppModel& m_app;
    BuildState m_state;
    std::unique_ptr<BuildAttention> m_attention;
    // The manager reaches decks through these, so they outlive it; runs still going are
    // left to end on their own.
    std::unique_ptr<BuildDeckAccess> m_decks;
    std::unique_ptr<AgentLauncher> m_launcher;
    std::unique_ptr<SavedBuildRules> m_rules;
    std::unique_ptr<CommandChecks> m_checks;
    std::shared_ptr<const Snapshots> m_snapshots; // the builds' undo points, shared with waypoints
    // Outlives the manager, which ends its runs' addresses.
    std::unique_ptr<AgentBridge> m_bridge;
    std::unique_ptr<BuildManager> m_manager;
    std::unique_ptr<BuildRequests> m_requests;
    std::unique_ptr<BuildWays> m_ways; // starts its builds through the requests
    std::unique_ptr<SnapshotHistory> m_history;
    PagePreviews m_previews;
    std::unique_ptr<BuildDesktop> m_desktop;
    std::unique_ptr<BuildActions> m_actions;
    // The page camera behind the agent's page tools and the checks' page check; set by the
    // program (the pages come after this layer), gone before the bridge and the checks.
    std::unique_ptr<PageCapture> m_camera;
    std::unique_ptr<DevServerPlans> m_devPlans;
    // Ends its servers when it goes.
    std::unique_ptr<DevServers> m_devServers;
};

} // namespace qh
