/*
 * Builds the build side and passes the application's build calls on to its parts. The constructor
 * creates them in dependency order: the manager takes the deck access, agent bridge, launcher,
 * checks, clock, runner and snapshot store, the bridge is then given the manager, and the
 * requests, ways, history and actions are built on the manager. The controller registers itself
 * with the application model for its lifetime and takes its parts down in reverse order when
 * destroyed. Most other methods only forward to the requests, ways or actions.
 */
#include "BuildSide/BuildController.h"

#include "AgentBridge/AgentBridge.h"
#include "App/AppModel.h"
#include "App/Preferences.h"
#include "BuildMode/BuildManager.h"
#include "BuildMode/CommandChecks.h"
#include "BuildMode/DevServerPlans.h"
#include "BuildMode/DevServers.h"
#include "BuildMode/ProcessAgentLauncher.h"
#include "BuildSide/AgentAnswers.h"
#include "BuildSide/BuildActions.h"
#include "BuildSide/BuildAttention.h"
#include "BuildSide/BuildDeckAccess.h"
#include "BuildSide/BuildRequestJob.h"
#include "BuildSide/BuildRequests.h"
#include "BuildSide/BuildSideKey.h"
#include "BuildSide/BuildSnapshotHistory.h"
#include "BuildSide/BuildWays.h"
#include "BuildSide/SavedBuildRules.h"
#include "BuildSide/SystemDesktop.h"
#include "Session/ProjectSession.h"
#include "Session/SessionEdits.h"
#include "Support/SessionClock.h"

#include <QDir>
#include <QFileInfo>

namespace qh {

// `m_decks` reads `m_attention` and `m_checks` reads `m_rules`, so those members must be declared
// earlier in the class. A null launcher becomes a process launcher; with no snapshot store given,
// one is made in a "Snapshots" folder beside the library file, so a library at /x/Library.db keeps
// snapshots in /x/Snapshots.
BuildController::BuildController(AppModel& app, std::unique_ptr<AgentLauncher> launcher, QObject* parent,
    std::shared_ptr<const Snapshots> snapshots)
    : QObject(parent)
    , m_app(app)
    , m_attention(std::make_unique<BuildAttention>(app))
    , m_decks(std::make_unique<BuildDeckAccess>(app, *m_attention))
    , m_launcher(launcher ? std::move(launcher) : std::make_unique<ProcessAgentLauncher>())
    , m_rules(std::make_unique<SavedBuildRules>(app.prefs()))
    , m_checks(std::make_unique<CommandChecks>(m_rules.get(), app.clock(), app.taskRunner()))
    , m_snapshots(snapshots ? std::move(snapshots)
                            : std::make_shared<Snapshots>(
                                QFileInfo(app.libraryPath()).dir().filePath(QStringLiteral("Snapshots"))))
    , m_bridge(std::make_unique<AgentBridge>(app.clock(), m_decks.get(), m_rules.get()))
{
    // The services hold raw pointers to members owned here, so the manager must be destroyed
    // before them, as the destructor does.
    BuildManager::Services services;
    services.deck = m_decks.get();
    services.tools = m_bridge.get();
    services.launcher = m_launcher.get();
    services.clock = &app.clock();
    services.runner = &app.taskRunner();
    services.checks = m_checks.get();
    services.snapshots = m_snapshots;
    m_manager = std::make_unique<BuildManager>(std::move(services));
    // The bridge exists before the manager, so it learns of the manager only now.
    m_bridge->setManager(m_manager.get());
    m_requests = std::make_unique<BuildRequests>(
        app.prefs(), *m_manager, app.taskRunner(), app.prompts(), [this] { openBuildSettings(); });
    m_ways = std::make_unique<BuildWays>(app.prefs(), *m_manager, *m_requests, app.taskRunner());
    // The requests are made before the ways, so starting in an own copy and trying several ways
    // reach the ways through callbacks holding a raw pointer to them.
    m_requests->setOwnCopy(
        [ways = m_ways.get()](ProjectSession& session, const BuildRequests::Request& request,
            const QString& folder) { ways->copies().startInOwnCopy(session, request, folder); });
    m_requests->setTryWays(
        [ways = m_ways.get()](ProjectSession& session, const QString& instruction, const QUuid& from,
            int count) { ways->ways().tryWays(session, instruction, from, count); });
    m_history = std::make_unique<BuildSnapshotHistory>(*m_manager, m_snapshots);
    // Also creates the actions, so it must come after the requests, manager and bridge exist.
    useDesktop(std::make_unique<SystemDesktop>(app.taskRunner()));
    // A wait that ends without an answer marks its card on the open deck.
    m_bridge->setLapse([this](const QUuid& askCardID) {
        if (ProjectSession* session = m_app.session())
            AgentAnswers::lapse(*session, askCardID);
    });
    // Every change republishes the whole running list, whatever card changed.
    connect(m_manager.get(), &BuildManager::liveChanged, this,
        [this](const QUuid&) { m_state.publish(m_manager->running()); });
    m_devPlans = std::make_unique<DevServerPlans>(app.taskRunner());
    m_devServers = std::make_unique<DevServers>();
    connect(m_manager.get(), &BuildManager::folderChanged, m_devPlans.get(), &DevServerPlans::refresh);
    // A program gone from where it was found is looked for afresh on the next build or "Try
    // again", so installing it again is enough; the open deck is told what is missing, with
    // "Set up".
    connect(m_manager.get(), &BuildManager::programMissing, this, [this](const QUuid& projectID, AgentKind) {
        // All remembered agent lookups are forgotten, not just the missing agent's.
        m_app.prefs().forgetAgentLookups();
        // Only the open deck is told, and only when it belongs to the project whose program went
        // missing.
        if (ProjectSession* session = m_app.session(); session && session->project().id == projectID)
            m_requests->needsBuilder(*session);
    });
    m_app.setBuilds(this);
}

BuildController::~BuildController()
{
    // Unregistering first keeps the application from calling into a controller being taken apart.
    m_app.setBuilds(nullptr);
    // Clears the camera from the bridge and checks before it is destroyed.
    setCamera(nullptr);
    // Keeps the manager's signals from reaching this object during teardown.
    m_manager->disconnect(this);
    m_history.reset();
    // The requests go first: they hand jobs to the manager.
    m_ways.reset();
    m_actions.reset();
    m_requests.reset();
    m_manager.reset();
}

void BuildController::stopDevServers()
{
    m_devServers->stopAll();
}

SnapshotHistory& BuildController::snapshotHistory() const
{
    return *m_history;
}

void BuildController::setCamera(std::unique_ptr<PageCapture> camera)
{
    // The raw pointer stays valid after the move, because moving a unique_ptr leaves the object
    // where it is; the old camera is destroyed only once both users hold the new one.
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

QPointer<BuildRequestJob> BuildController::buildThis(ProjectSession& session, const QUuid& cardID)
{
    return m_requests->buildThis(session, cardID);
}

void BuildController::acceptBuild(ProjectSession& session, const QUuid& cardID)
{
    const QDateTime now = session.clock().now();
    // The person's verdict on a finished run, not an edit of the canvas: no undo step.
    BuildSideKey::writes(session).applyBuild(cardID, false, [&](Card& card) {
        // A card without build data is left as it is.
        if (card.build)
            card.build->acceptedAt = now;
    });
    // Saved at once, on the store's worker.
    session.saveNowThen({});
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

QPointer<BuildRequestJob> BuildController::submitBuildRoot(
    ProjectSession& session, const QString& text, int ways)
{
    return m_requests->submitBuildRoot(session, text, ways);
}

QPointer<BuildRequestJob> BuildController::submitBuild(
    ProjectSession& session, const QString& text, const std::optional<QUuid>& aim, int ways)
{
    // Without a root card, any aim is ignored and the text starts the root build.
    if (!session.project().root())
        return m_requests->submitBuildRoot(session, text, ways);
    // A missing aim or a card no longer on the canvas starts nothing and returns null.
    const Card* card = aim ? session.project().cards.find(*aim) : nullptr;
    if (!card)
        return nullptr;
    const QUuid from = card->id;
    // With two or more ways no single job exists, so null is returned.
    if (ways >= 2) {
        // Each way asks for its own run.
        m_ways->ways().tryWays(session, text, from, ways);
        return nullptr;
    }
    if (card->isBuild()) {
        // A build card is followed up through the person's door on it.
        session.edits().addDoor(text, from);
        return nullptr;
    }
    // A plain card starts one run whose label is the instruction itself.
    BuildRequests::Request request;
    request.instruction = text;
    request.label = text;
    request.from = from;
    return m_requests->startBuild(session, std::move(request));
}

void BuildController::openBuildSettings()
{
    m_app.showSettings(SettingsTab::Build);
}

void BuildController::chooseWorkspace(ProjectSession& session, std::function<void()> chosen)
{
    // `chosen` runs only when a folder was picked; a cancelled choice does nothing.
    m_requests->chooseWorkspace(session, std::nullopt, [chosen](const std::optional<QString>& folder) {
        if (folder && chosen)
            chosen();
    });
}

SessionWays* BuildController::ways() const
{
    return m_ways.get();
}

void BuildController::useDesktop(std::unique_ptr<BuildDesktop> desktop)
{
    // The old actions hold a reference to the old desktop, so they are dropped before it is
    // replaced; whatever page and answer state they held goes with them.
    m_actions.reset();
    m_desktop = std::move(desktop);
    m_actions = std::make_unique<BuildActions>(
        m_app.prefs(), *m_manager, *m_requests, m_app.taskRunner(), m_previews, *m_bridge, *m_desktop);
}

std::optional<QString> BuildController::pageVersion(const ProjectSession& session, const QUuid& cardID) const
{
    return m_actions->pageVersion(session, cardID);
}

void BuildController::perform(ProjectSession& session, const BuildAction& action, const QUuid& cardID)
{
    m_actions->perform(session, action, cardID);
}

bool BuildController::canPerform(
    const ProjectSession& session, const BuildAction& action, const QUuid& cardID) const
{
    return m_actions->canPerform(session, action, cardID);
}

QPointer<BuildRequestJob> BuildController::buildNext(
    ProjectSession& session, const QUuid& doorID, const QUuid& cardID)
{
    return m_actions->buildNext(session, doorID, cardID);
}

void BuildController::answerAgent(ProjectSession& session, const QUuid& askCardID, const QString& answer)
{
    m_actions->answerAgent(session, askCardID, answer);
}

QPointer<BuildRequestJob> BuildController::startGoalBuild(
    ProjectSession& session, const QString& instruction, const QUuid& from, const BuildGoal& goal)
{
    return m_actions->startGoalBuild(session, instruction, from, goal);
}

} // namespace qh
