#include "Build/BuildController.h"

#include "AgentBridge/AgentBridge.h"
#include "App/AppModel.h"
#include "Build/BuildAttention.h"
#include "Build/BuildDeckAccess.h"
#include "Build/BuildRequests.h"
#include "Build/BuildWays.h"
#include "Build/BuildSnapshotHistory.h"
#include "Build/SavedBuildRules.h"
#include "BuildMode/BuildManager.h"
#include "BuildMode/CommandChecks.h"
#include "BuildMode/ProcessAgentLauncher.h"

#include "Export/FileReveal.h"
#include "Model/BuildRunSummary.h"
#include "Session/ProjectSession.h"

#include <QDesktopServices>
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
    m_manager = std::make_unique<BuildManager>(std::move(services));
    m_bridge->setManager(m_manager.get());
    m_requests = std::make_unique<BuildRequests>(app.prefs(), *m_manager, app.taskRunner(), app.prompts(),
        [app = &m_app] { Q_EMIT app->settingsRequested(SettingsTab::Build); });
    m_ways = std::make_unique<BuildWays>(app.prefs(), *m_manager, *m_requests, app.taskRunner());
    m_requests->setOwnCopy(
        [ways = m_ways.get()](ProjectSession& session, const BuildRequests::Request& request,
            const QString& folder) { ways->copies().startInOwnCopy(session, request, folder); });
    m_history = std::make_unique<BuildSnapshotHistory>(*m_manager, m_snapshots);
    connect(m_manager.get(), &BuildManager::liveChanged, this,
        [this](const QUuid&) { m_state.publish(m_manager->running()); });
    m_app.setBuilds(this);
}

BuildController::~BuildController()
{
    m_app.setBuilds(nullptr);
    m_manager->disconnect(this);
    m_history.reset();
    // The requests go first: they hand jobs to the manager.
    m_ways.reset();
    m_requests.reset();
    m_manager.reset();
}

SnapshotHistory& BuildController::snapshotHistory() const
{
    return *m_history;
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

void BuildController::buildDoor(ProjectSession& session, const QUuid& doorID, const QUuid& cardID)
{
    m_requests->buildNext(session, doorID, cardID);
}

const BuildQuestions& BuildController::questions() const
{
    return m_requests->questions();
}

void BuildController::answerBuildConsent(std::optional<BuildAccess> access)
{
    m_requests->answerBuildConsent(access);
}

void BuildController::answerPathChoice(std::optional<BuildPathChoice::Answer> answer, bool remember)
{
    m_requests->answerPathChoice(answer, remember);
}

void BuildController::submitBuildRoot(ProjectSession& session, const QString& text)
{
    m_requests->submitBuildRoot(session, text);
}

void BuildController::chooseWorkspace(ProjectSession& session)
{
    m_requests->chooseWorkspace(session, std::nullopt);
}

} // namespace qh

namespace qh {

void BuildController::buildAction(ProjectSession& session, const QUuid& cardID, BuildAction action)
{
    const Card* card = session.project().cards.find(cardID);
    if (!card || !card->build)
        return;
    const QUuid projectID = session.project().id;
    const BuildRun& run = *card->build;
    switch (action) {
    case BuildAction::Stop:
        m_manager->stop(cardID);
        break;
    case BuildAction::Undo:
    case BuildAction::Redo:
        if (!run.isActive())
            m_manager->revert(projectID, cardID, action == BuildAction::Undo);
        break;
    case BuildAction::KeepWay:
        m_ways->keepWay(session, cardID);
        break;
    case BuildAction::OwnCopy:
        m_ways->runInOwnCopy(session, cardID);
        break;
    case BuildAction::Reveal:
        // A stored or imported deck names the folder: only a directory is shown.
        FileReveal::showFolder(run.folder);
        break;
    case BuildAction::Preview:
        if (const std::optional<QUrl> page = BuildRunSummary::pageURL(run)) {
            // Only a web address or a web page file goes to the opener: any other file
            // handed to it could run.
            const QString scheme = page->scheme();
            const QString path = page->path().toLower();
            const bool web = scheme == QStringLiteral("http") || scheme == QStringLiteral("https");
            const bool pageFile = page->isLocalFile()
                && (path.endsWith(QStringLiteral(".html")) || path.endsWith(QStringLiteral(".htm")));
            if (web || pageFile)
                QDesktopServices::openUrl(*page);
        }
        break;
    default:
        break;
    }
}

SessionWays* BuildController::ways() const
{
    return m_ways.get();
}

} // namespace qh
