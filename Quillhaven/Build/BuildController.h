#pragma once

#include "Build/BuildState.h"
#include "Session/SessionBuilds.h"

#include <QObject>

#include <memory>

namespace qh {

class AgentBridge;
class AgentLauncher;
class AppModel;
class BuildAttention;
class BuildDeckAccess;
class BuildManager;
class BuildRequests;
class BuildRules;
class CommandChecks;
class PageCapture;
class SavedBuildRules;

// Build mode's wiring: the build manager with the decks it reaches, the agent launcher,
// the checks, the folders' snapshots and the tool endpoint of the running agents; the
// open deck's build requests; and the live runs published as `state()`. Made by whoever
// makes the application model, after it, and gone before it: it hands the model itself
// as the build side of the sessions and takes itself back when it goes. GUI thread only.
class BuildController final : public QObject, public SessionBuilds {
    Q_OBJECT

public:
    // Agents start through `launcher`, or as child processes without one.
    explicit BuildController(
        AppModel& app, std::unique_ptr<AgentLauncher> launcher = nullptr, QObject* parent = nullptr);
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
    // The live runs, their steps, questions and previews.
    const BuildState& state() const { return m_state; }

    // ---- SessionBuilds
    QList<RunningBuild> runningBuilds() const override;
    void stopBuild(const QUuid& cardID) override;
    std::shared_ptr<const Snapshots> workspaceSnapshots() const override { return m_snapshots; }
    void buildCard(ProjectSession& session, const QUuid& cardID) override;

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
    // The page camera behind the agent's page tools and the checks' page check; set by the
    // program (the pages come after this layer), gone before the bridge and the checks.
    std::unique_ptr<PageCapture> m_camera;
};

} // namespace qh
