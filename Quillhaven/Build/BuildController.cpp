/*
 * Builds Build mode's object graph in dependency order and tears it down in reverse. Deck access
 * and rules come before the checks and the bridge that use them, the manager is made from a
 * Services bundle of raw pointers into those members, and the requests come last because they hand
 * the manager jobs. The bridge and the manager point at each other through setManager. The
 * controller registers itself with the AppModel when made and unregisters first when destroyed,
 * and it republishes the manager's running list into m_state whenever a live run changes.
 */
#include "Build/BuildController.h"

#include "AgentBridge/AgentBridge.h"
#include "App/AppModel.h"
#include "Build/BuildAttention.h"
#include "Build/BuildDeckAccess.h"
#include "Build/BuildRequests.h"
#include "Build/SavedBuildRules.h"
#include "BuildMode/BuildManager.h"
#include "BuildMode/CommandChecks.h"
#include "BuildMode/ProcessAgentLauncher.h"

#include <QDir>
#include <QFileInfo>

namespace qh {

BuildController::BuildController(AppModel& app, std::unique_ptr<AgentLauncher> launcher, QObject* parent)
    : QObject(parent)
    , m_app(app)
    , m_attention(std::make_unique<BuildAttention>(app))
    , m_decks(std::make_unique<BuildDeckAccess>(app, *m_attention))
    , m_launcher(launcher ? std::move(launcher) : std::make_unique<ProcessAgentLauncher>())
    , m_rules(std::make_unique<SavedBuildRules>(app.prefs()))
    , m_checks(std::make_unique<CommandChecks>(m_rules.get(), app.clock(), app.taskRunner()))
    , m_snapshots(std::make_shared<Snapshots>(
          QFileInfo(app.libraryPath()).dir().filePath(QStringLiteral("Snapshots"))))
    , m_bridge(std::make_unique<AgentBridge>(app.clock(), m_decks.get(), m_rules.get()))
{
    BuildManager::Services services;
    services.deck = m_decks.get();
    services.tools = m_bridge.get();
    services.launcher = m_launcher.get();
    services.clock = &app.clock();
    services.runner = &app.taskRunner();
    services.checks = m_checks.get();
    services.snapshots = m_snapshots;
    // The manager holds raw pointers into members declared before it, which is why the destructor
    // resets it, and the requests, explicitly.
    m_manager = std::make_unique<BuildManager>(std::move(services));
    m_bridge->setManager(m_manager.get());
    m_requests = std::make_unique<BuildRequests>(app.prefs(), *m_manager, app.taskRunner());
    connect(m_manager.get(), &BuildManager::liveChanged, this,
        [this](const QUuid&) { m_state.publish(m_manager->running()); });
    m_app.setBuilds(this);
}

BuildController::~BuildController()
{
    // Unregistering first stops sessions from reaching this controller while its parts are being
    // destroyed.
    m_app.setBuilds(nullptr);
    // Clears the camera from the bridge and the checks before m_camera is destroyed.
    setCamera(nullptr);
    // Stops liveChanged from publishing into m_state while the manager is torn down.
    m_manager->disconnect(this);
    // The requests go first: they hand jobs to the manager.
    m_requests.reset();
    m_manager.reset();
}

void BuildController::setCamera(std::unique_ptr<PageCapture> camera)
{
    // The bridge and the checks get a raw pointer while the controller keeps ownership; a null
    // camera clears both.
    m_bridge->setCamera(camera.get());
    m_checks->setCamera(camera.get());
    m_camera = std::move(camera);
}

BuildRules& BuildController::rules() const
{
    return *m_rules;
}

QList<RunningBuild> BuildController::runningBuilds() const
{
    QList<RunningBuild> builds;
    for (const LiveBuild& build : m_manager->running())
        builds.append(RunningBuild { build.id, build.projectID, build.run.folder });
    return builds;
}

void BuildController::stopBuild(const QUuid& cardID)
{
    m_manager->stop(cardID);
}

void BuildController::buildCard(ProjectSession& session, const QUuid& cardID)
{
    m_requests->buildThis(session, cardID);
}

} // namespace qh
