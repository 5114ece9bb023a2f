/*
 * Chooses and builds the main window's content from the app model: a library problem view while
 * the store reports an error, a SessionView for the open session, or else a painted backdrop, and
 * rebuilds whenever the session or the store error changes. For a session it fills the
 * SessionView's layers with the composer, key entry, landing sheet, open card, chrome, deck layer
 * and canvas hooks, then adds the build questions and live pages once a BuildController is set.
 * The build panel, building pill and dock reach back here through closures that mostly hold
 * QPointers, so they do nothing once the view, session or controller is gone. Theme, reduce-motion
 * and the splash follow the preferences and the desktop settings.
 */
#include "Shell/RootView.h"

#include "App/AppModel.h"
#include "App/Preferences.h"
#include "BuildMode/BuildManager.h"
#include "BuildMode/DevServerPlans.h"
#include "BuildMode/DevServers.h"
#include "BuildSide/BuildController.h"
#include "BuildSide/BuildQuestions.h"
#include "BuildSide/BuildWays.h"
#include "BuildUI/BuildConsentCard.h"
#include "BuildUI/BuildPanel.h"
#include "BuildUI/BuildingPill.h"
#include "BuildUI/PathChoiceCard.h"
#include "BuildUI/RunTick.h"
#include "Canvas/CanvasWidget.h"
#include "Canvas/PagePaneOverlays.h"
#include "Chrome/ChromeLayer.h"
#include "Chrome/ChromeShade.h"
#include "Chrome/LibraryProblemView.h"
#include "Composer/CardMenu.h"
#include "Composer/DraftCardView.h"
#include "Composer/KeyEntryCard.h"
#include "Composer/RootComposer.h"
#include "Composer/RootEditor.h"
#include "Composer/SlotView.h"
#include "Controls/ThoughtField.h"
#include "DeckExport/ExportCommands.h"
#include "DeckExport/ReplayVideo.h"
#include "Desktop/DesktopSettings.h"
#include "Dock/DockLayer.h"
#include "Dock/DropForwarder.h"
#include "Faces/Favicons.h"
#include "Landing/LandingDocument.h"
#include "Landing/LandingLayer.h"
#include "Landing/LandingProgress.h"
#include "OpenCard/DeckLayer.h"
#include "OpenCard/OpenCardHost.h"
#include "Pages/ServerNeeded.h"
#include "Providers/Site.h"
#include "Session/CommandCatalogue.h"
#include "Session/ProjectSession.h"
#include "Shell/SessionView.h"
#include "Shell/ShellLook.h"
#include "Shell/SplashView.h"

#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QTimer>

namespace qh {

RootView::RootView(AppModel& app, DesktopSettings& desktop, SessionClock& clock,
    std::function<void()> openModelSettings, QWidget* parent)
    : QWidget(parent)
    , m_app(app)
    , m_desktop(desktop)
    , m_openModelSettings(openModelSettings ? std::move(openModelSettings) : [] {})
    , m_tick(new RunTick(clock, this))
{
    // Both branches of paintEvent cover the whole widget, so Qt can skip clearing the background
    // first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_tick->setReduceMotion(desktop.reduceMotion());
    m_theme = ShellLook::windowTheme(app.prefs(), desktop.dark()).theme;
    m_favicons = new Favicons(Site::faviconService(), WebFetcher::forLinkedPages(), app.taskRunner(), this);
    // The splash's finished signal clears the model's flag; that comes back through
    // showSplashChanged to dropSplash, which removes it.
    if (app.showSplash()) {
        m_splash = new SplashView(m_theme, desktop.reduceMotion(), clock, this);
        connect(m_splash, &SplashView::finished, this, [this] { m_app.setShowSplash(false); });
    }
    connect(&app, &AppModel::showSplashChanged, this, &RootView::dropSplash);
    // Both a session change and a store-error change go through rebuild, which works out what to
    // show from the model alone.
    connect(&app, &AppModel::sessionChanged, this, &RootView::rebuild);
    connect(&app, &AppModel::storeErrorChanged, this, &RootView::rebuild);
    connect(&app.prefs(), &Preferences::themeChanged, this, &RootView::followLook);
    connect(&app.prefs(), &Preferences::appearanceChanged, this, &RootView::followLook);
    connect(&desktop, &DesktopSettings::changed, this, &RootView::followLook);
    // Runs once now so the first content matches the model; m_content starts as Backdrop, so a
    // model with no session and no error makes no child widget.
    rebuild();
}

RootView::~RootView() = default;

void RootView::setBuildState(const BuildState* builds)
{
    // Kept for layers made later (installDeckControls reads it) and also passed to the canvas and
    // open card that already exist.
    m_buildState = builds;
    if (m_sessionView)
        if (auto* canvas = qobject_cast<CanvasWidget*>(m_sessionView->layer(SessionView::Layer::Canvas)))
            canvas->setBuildState(builds);
    if (m_sessionView)
        if (auto* open = dynamic_cast<OpenCardHost*>(m_sessionView->layer(SessionView::Layer::OpenCard)))
            open->setBuildState(builds);
}

RootView::Content RootView::contentFor(const AppModel& app)
{
    // A store error wins over an open session: with both, the problem view is shown.
    if (app.storeError())
        return Content::Problem;
    return app.session() ? Content::Session : Content::Backdrop;
}

void RootView::rebuild()
{
    const Content wanted = contentFor(m_app);
    // The project id is compared too, so the same session object showing another project still
    // gets a fresh SessionView; with no session it is the null id.
    const QUuid project = m_app.session() ? m_app.session()->project().id : QUuid();
    const bool sameSession = wanted == Content::Session && m_sessionView
        && m_sessionView->session() == m_app.session() && m_shownProject == project;
    // Nothing is rebuilt when the content kind is unchanged and, for a session, both the session
    // object and its project match; a repeated Problem only updates the message text.
    if (wanted == m_content && (wanted != Content::Session || sameSession)) {
        if (wanted == Content::Problem && m_problem)
            static_cast<LibraryProblemView*>(m_problem.data())->setMessage(*m_app.storeError());
        return;
    }
    // Whichever of the two was shown is deleted (the other pointer is null); deleting the
    // SessionView also deletes every layer, since setLayer makes them its children.
    delete m_sessionView.data();
    delete m_problem.data();
    m_content = wanted;
    m_shownProject = project;
    if (wanted == Content::Session) {
        m_sessionView = new SessionView(*m_app.session(), m_app.prefs(), m_theme, this);
        installDeckControls(*m_sessionView);
        installBuildQuestions(*m_sessionView);
        // Geometry is set here because resizeEvent only runs when the window itself is resized.
        m_sessionView->setGeometry(rect());
        m_sessionView->show();
    } else if (wanted == Content::Problem) {
        auto* problem = new LibraryProblemView(m_app, *m_app.storeError(), m_theme, this);
        m_problem = problem;
        problem->setGeometry(rect());
        problem->show();
    }
    // New children are stacked above the splash, so it is raised again to stay on top until it is
    // dropped.
    if (m_splash)
        m_splash->raise();
    // Also emitted with null when the content leaves Session, so listeners drop the old view.
    Q_EMIT sessionViewChanged(m_sessionView);
}

void RootView::installDeckControls(SessionView& view)
{
    ProjectSession* session = view.session();
    const DeckTheme theme = m_theme;
    const std::function<void()> openModel = m_openModelSettings;
    view.setLayer(
        SessionView::Layer::RootComposer, new RootComposer(m_app, *session, theme.rootStyle(), openModel));
    view.setLayer(SessionView::Layer::KeyEntry, new KeyEntryCard(m_app, *session, theme, openModel));
    view.setLayer(SessionView::Layer::LandingSheet, new LandingLayer(*session, theme, landingDesk()));
    auto* progress = new LandingProgress(theme, session->reduceMotion());
    progress->setAttribute(Qt::WA_TransparentForMouseEvents);
    view.setLayer(SessionView::Layer::LandingProgress, progress);
    // The canvas layer is made by the SessionView constructor, so for a fresh view this cast finds
    // it.
    if (auto* canvas = qobject_cast<CanvasWidget*>(view.layer(SessionView::Layer::Canvas))) {
        canvas->setFavicons(m_favicons);
        canvas->setBuildState(m_buildState);
        canvas->setSlotItemMaker(SlotView::maker(*session, m_app, theme, openModel));
        // The card is looked up each time the menu opens; an id that no longer names a card leaves
        // the menu unfilled.
        canvas->setCardMenuProvider([session](QMenu& menu, const QUuid& id) {
            if (const Card* card = session->project().cards.find(id))
                CardMenu::fill(menu, *session, *card);
        });
        followTableEditors(*canvas, *session, theme);
    }
    // My Deck is made afresh each time it opens, so it enters again; a closed one stays
    // hidden until then (it may be closing from inside its own click).
    // An animated change fades it in from a little larger, or out the same way.
    const auto followDeck = [&view, session](Motion motion) {
        // A close does not delete the layer here; it only fades out, and the next open replaces it
        // through setLayer, which deletes the old one.
        if (!session->panels().deckOpen()) {
            if (auto* closing = dynamic_cast<DeckLayer*>(view.layer(SessionView::Layer::DeckLayer)))
                closing->fadeOut(motion);
            return;
        }
        auto* deck = new DeckLayer(*session, view.theme());
        view.setLayer(SessionView::Layer::DeckLayer, deck);
        deck->fadeIn(motion);
        deck->setFocus(Qt::OtherFocusReason);
    };
    // The view is the context object, so this connection ends with the view, before the captured
    // reference could dangle.
    connect(&session->panels(), &PanelState::deckOpenChanged, &view, followDeck);
    auto* openCard = new OpenCardHost(*session, m_app.prefs(), theme);
    openCard->setFavicons(m_favicons);
    openCard->setBuildState(m_buildState);
    view.setLayer(SessionView::Layer::OpenCard, openCard);
    if (auto* canvas = qobject_cast<CanvasWidget*>(view.layer(SessionView::Layer::Canvas)))
        canvas->setCloseCardHook([openCard = QPointer<OpenCardHost>(openCard)] {
            if (openCard)
                openCard->close();
        });
    connect(&view, &SessionView::modelBecameReady, session, &ProjectSession::modelBecameReady);
    ChromeServices services;
    services.buildingPill = [this](ProjectSession& s, const DeckTheme& t) { return makeBuildingPill(s, t); };
    // The dock services are made once, when this layer is installed, and copied into each dock the
    // chrome makes.
    services.dock = [this, dock = dockServices()](ProjectSession& s, const DeckTheme& t) -> QWidget* {
        return new DockLayer(s, m_app.prefs(), t, dock);
    };
    auto* chrome = new ChromeLayer(m_app, *session, theme, services);
    // The shade is given the chrome widget before the chrome is set as a layer; the stacking order
    // in SessionView puts the shade behind it whatever the call order.
    view.setLayer(SessionView::Layer::ChromeShade, new ChromeShade(*session, *chrome, theme));
    view.setLayer(SessionView::Layer::Chrome, chrome);
    // Drops anywhere on the chrome take the table's road.
    auto* drops = new DropForwarder(view.layer(SessionView::Layer::Canvas), chrome);
    drops->watch(chrome);
}

namespace {

// What the table's live pages reach of the build side: the snapshots, what the previews
// learned, the dev servers and the version each card's page is shown from.
PagePaneOverlays::Services pageServices(BuildController& builds, CanvasWidget& canvas, TaskRunner& runner)
{
    PagePaneOverlays::Services services;
    services.pane.runner = &runner;
    services.pane.snapshots = builds.workspaceSnapshots();
    services.pane.previews = &builds.pagePreviews();
    QPointer<DevServers> servers(&builds.devServers());
    // Each closure checks the QPointer, so once DevServers is destroyed it gives nothing or does
    // nothing; an address is returned only for a server in the Running state.
    services.pane.server = [servers](const QString& folder) -> std::optional<QUrl> {
        if (!servers)
            return std::nullopt;
        const DevServers::State state = servers->state(folder);
        if (state.kind != DevServers::State::Kind::Running)
            return std::nullopt;
        return state.address;
    };
    services.pane.serverStarting = [servers](const QString& folder) {
        return servers && servers->state(folder).kind == DevServers::State::Kind::Starting;
    };
    services.pane.serverCommand = [servers](const QString& folder) -> std::optional<QString> {
        return servers ? servers->command(folder) : std::nullopt;
    };
    services.pane.stopServer = [servers](const QString& folder) {
        if (servers)
            servers->stop(folder);
    };
    services.servers = servers;
    DevServerPlans* plans = &builds.devServerPlans();
    // No panel for local files or when the servers are gone; otherwise a ServerNeeded panel
    // follows that folder's server and plans.
    services.serverPanel = [servers, plans](const PagePreviewPane::Setup& setup) -> QWidget* {
        if (!servers || setup.url.isLocalFile())
            return nullptr;
        auto* panel = new ServerNeeded;
        panel->follow(*servers, *plans, setup.folder, setup.url);
        return panel;
    };
    QPointer<CanvasWidget> table(&canvas);
    QPointer<BuildController> versions(&builds);
    services.version = [table, versions](const QUuid& cardID) -> std::optional<QString> {
        // Both the table and the controller must still exist; the version comes from the table's
        // current session.
        if (!table || !versions)
            return std::nullopt;
        return versions->pageVersion(table->session(), cardID);
    };
    return services;
}

} // namespace

void RootView::setBuildController(BuildController* builds)
{
    m_builds = builds;
    // The pill made last is told of the new controller's state, or of none.
    if (m_pill)
        m_pill->setBuilds(builds ? &builds->state() : nullptr);
    // The open deck's question cards, commands and live pages are set up again for the new
    // controller.
    if (m_sessionView)
        installBuildQuestions(*m_sessionView);
}

void RootView::installBuildQuestions(SessionView& view)
{
    // The dock gives way to the question cards over the table.
    DockLayer* dock = nullptr;
    if (auto* chrome = qobject_cast<ChromeLayer*>(view.layer(SessionView::Layer::Chrome)))
        dock = chrome->dockLayer();
    // With no controller or no session the dock gets null and shows no questions.
    if (dock)
        dock->setBuildQuestions(m_builds && view.session() ? &m_builds->questions() : nullptr);
    // The opened build card's actions, and the composer's folder row.
    if (auto* open = dynamic_cast<OpenCardHost*>(view.layer(SessionView::Layer::OpenCard)))
        open->setBuildCommands(m_builds.data());
    if (auto* composer = qobject_cast<RootComposer*>(view.layer(SessionView::Layer::RootComposer)))
        composer->setBuildCommands(m_builds.data());
    // Clearing the view's questions makes SessionView::shows hide the consent and path layers,
    // whatever cards they hold.
    if (!m_builds || !view.session()) {
        view.setBuildQuestions(nullptr);
        return;
    }
    // The build cards' live pages over the table, from the build side's parts.
    if (auto* canvas = qobject_cast<CanvasWidget*>(view.layer(SessionView::Layer::Canvas))) {
        // The live-page panes are installed on this canvas, and the open card makes its opened
        // pane through them.
        PagePaneOverlays* panes
            = PagePaneOverlays::install(*canvas, pageServices(*m_builds, *canvas, m_app.taskRunner()));
        connect(&m_builds->manager(), &BuildManager::folderChanged, panes, &PagePaneOverlays::folderChanged);
        if (auto* open = dynamic_cast<OpenCardHost*>(view.layer(SessionView::Layer::OpenCard)))
            open->setPagePaneMaker(panes->openedPaneMaker());
    }
    // The answer callbacks hold a QPointer, so an answer given after the controller is gone is
    // dropped.
    QPointer<BuildController> builds = m_builds;
    const QUuid deck = view.session()->project().id;
    auto* consent = new BuildConsentCard(view.theme(), [builds](std::optional<BuildAccess> access) {
        if (builds)
            builds->answerBuildConsent(access);
    });
    auto* paths = new PathChoiceCard(
        view.theme(), [builds](std::optional<BuildPathChoice::Answer> answer, bool remember) {
            if (builds)
                builds->answerPathChoice(answer, remember);
        });
    const BuildQuestions* questions = &m_builds->questions();
    // Only a question for this deck is taken; when it goes away the card keeps its last request,
    // and the view hides the layer through shows.
    const auto followConsent = [consent, questions, deck] {
        if (const BuildConsentRequest* asked = questions->consentFor(deck))
            consent->setRequest(*asked);
    };
    const auto followPaths = [paths, questions, deck] {
        if (const BuildPathChoice* asked = questions->pathChoiceFor(deck))
            paths->setRequest(*asked);
    };
    // The card takes the question before the view shows it.
    connect(questions, &BuildQuestions::consentChanged, consent, followConsent);
    connect(questions, &BuildQuestions::pathChoiceChanged, paths, followPaths);
    // Picks up questions already pending for this deck before the cards are shown.
    followConsent();
    followPaths();
    view.setLayer(SessionView::Layer::BuildConsent, consent);
    view.setLayer(SessionView::Layer::PathChoice, paths);
    view.setBuildQuestions(questions);
}

DockServices RootView::dockServices()
{
    AppModel* app = &m_app;
    DockServices services;
    // The shortcuts function is read when clicked, not now, so one set later through
    // setShowShortcuts still works.
    services.showShortcuts = [self = QPointer<RootView>(this)] {
        if (self && self->m_showShortcuts)
            self->m_showShortcuts();
    };
    services.revealFolder = [](const QString& folder) { CardMenu::revealFolder(folder); };
    services.buildPanel = [self = QPointer<RootView>(this)](std::function<void()> done) -> QWidget* {
        return self ? self->makeBuildPanel(std::move(done)) : nullptr;
    };
    // Image and video exports read m_theme when run, so they use the theme current at that time.
    services.exports = {
        { QStringLiteral("Image…"), [app, this] { Exporter::exportImage(*app, m_theme); } },
        { QStringLiteral("Markdown outline…"),
            [app] {
                // Markdown and deck-file exports do nothing while no session is open.
                if (app->session())
                    Exporter::exportMarkdown(app, app->prompts(), app->session()->project());
            } },
        { QStringLiteral("Replay video…"), [app, this] { ReplayVideo::present(*app, m_theme); } },
        { QStringLiteral("Deck file…"),
            [app] {
                if (app->session())
                    app->exportDeck(app->session()->project().id);
            } },
    };
    return services;
}

namespace {

// Where "Show" on a build goes: its deck, opened unless open, and its card revealed.
// "Stop" is the list's command, given from the open deck for a run of any deck.
RunRow::Actions runActions(AppModel& app, ProjectSession& session)
{
    RunRow::Actions actions;
    // Opening through the app shows the run's deck, opened if need be, with the card revealed.
    actions.show = [&app](const QUuid& deck, const QUuid& card) { app.open(deck, card); };
    // The stop command runs through the session the row was made for, and only while it still
    // exists.
    actions.stop = [held = QPointer<ProjectSession>(&session)](const QUuid& card) {
        if (held)
            CommandCatalogue::run(CommandID::StopBuild, *held, card);
    };
    return actions;
}

} // namespace

QWidget* RootView::makeBuildPanel(std::function<void()> done)
{
    ProjectSession* session = m_app.session();
    // Null when there is no controller or no open session.
    if (!m_builds || !session)
        return nullptr;
    const QPointer<BuildController> builds = m_builds;
    const QPointer<ProjectSession> held(session);
    AppModel* app = &m_app;
    BuildPanel::Actions actions;
    // Each action checks both the controller and the session again, since the panel can outlive
    // either.
    actions.chooseWorkspace = [builds, held] {
        if (builds && held)
            builds->chooseWorkspace(*held, {});
    };
    actions.revealFolder = [](const QString& folder) { CardMenu::revealFolder(folder); };
    actions.submit = [builds, held](const QString& text, const std::optional<QUuid>& aim, int ways) {
        if (builds && held)
            builds->submitBuild(*held, text, aim, ways);
    };
    actions.openBuildSettings = [app] { app->openSettings(SessionHost::SettingsPage::Build); };
    // The panel shares the one RunTick with the pill and every other build clock.
    return new BuildPanel(*session, m_app.prefs(), m_builds->state(), *m_tick, m_theme, std::move(actions),
        runActions(m_app, *session), std::move(done));
}

// Remembers the pill made last so setBuildController and followLook reach it; its build state is
// null when no controller is set.
QWidget* RootView::makeBuildingPill(ProjectSession& session, const DeckTheme& theme)
{
    auto* pill = new BuildingPill(
        m_builds ? &m_builds->state() : nullptr, theme, *m_tick, runActions(m_app, session));
    pill->setReduceMotion(session.reduceMotion());
    m_pill = pill;
    return pill;
}

LandingSheet::Desk RootView::landingDesk() const
{
    AppPrompts* prompts = &m_app.prompts();
    LandingSheet::Desk desk;
    desk.chooseMarkdownFile = [prompts](const QString& name) {
        return prompts->chooseSaveFile(name, QStringLiteral("Markdown (*.md)"), QStringLiteral("md"));
    };
    desk.alert
        = [prompts](const QString& message, const QString& detail) { prompts->alert(message, detail); };
    desk.print = [](const Landing& landing, QWidget* parent) {
        QPrinter printer(QPrinter::HighResolution);
        QPrintDialog dialog(&printer, parent);
        // The print dialog is window-modal, and the landing is printed only when it is accepted.
        dialog.setWindowModality(Qt::WindowModal);
        if (dialog.exec() == QDialog::Accepted)
            LandingDocument::print(landing, printer);
    };
    return desk;
}

void RootView::followTableEditors(CanvasWidget& canvas, ProjectSession& session, const DeckTheme& theme)
{
    // The draft card and the starting-thought editor lie on the table while the session
    // holds a draft or edits its starting thought; a new draft gets a fresh card.
    auto draft = std::make_shared<QPointer<DraftCardView>>();
    // The shared pointers hold state shared by every call of the lambda, which Qt keeps as a copy
    // in the connection.
    auto draftID = std::make_shared<QUuid>();
    const auto followDraft = [&canvas, &session, theme, draft, draftID] {
        const auto& now = session.panels().draft();
        // The shown card leaves when the draft is cleared or replaced: with card A shown and the
        // draft now B, A leaves and a card for B is made; the same id again does nothing.
        if (*draft && (!now || now->id != *draftID))
            (*draft)->leave();
        if (now && (!*draft || now->id != *draftID)) {
            *draft = new DraftCardView(session, theme, *now);
            *draftID = now->id;
            canvas.addOverlay(*draft);
            (*draft)->titleField()->requestFocus();
        }
    };
    auto editor = std::make_shared<QPointer<RootEditor>>();
    const auto followEditor = [&canvas, &session, theme, editor] {
        const auto root = session.project().root();
        // When editing ends the editor is deleted on a later loop turn, and the QPointer clears
        // once it is gone.
        if (*editor && !session.panels().editingRoot())
            (*editor)->deleteLater();
        // An editor is made only while editing is on, none is shown, and the project has a root
        // whose title it starts from.
        if (session.panels().editingRoot() && !*editor && root) {
            *editor = new RootEditor(session, theme.rootStyle(), root->title);
            canvas.addOverlay(*editor);
            (*editor)->field()->requestFocus();
        }
    };
    canvas.setDraftPaperShown(false);
    // The canvas is the context object, so both connections end with the canvas.
    connect(&session.panels(), &PanelState::draftChanged, &canvas, followDraft);
    connect(&session.panels(), &PanelState::editingRootChanged, &canvas, followEditor);
}

void RootView::followLook()
{
    // Runs on a theme, appearance or desktop change; the theme is recomputed and passed to each
    // part that holds one, then the backdrop is repainted.
    m_theme = ShellLook::windowTheme(m_app.prefs(), m_desktop.dark()).theme;
    m_tick->setReduceMotion(m_desktop.reduceMotion());
    if (m_sessionView)
        m_sessionView->setTheme(m_theme);
    if (m_pill)
        m_pill->setTheme(m_theme);
    if (m_problem)
        static_cast<LibraryProblemView*>(m_problem.data())->setTheme(m_theme);
    if (m_splash)
        m_splash->setTheme(m_theme);
    update();
}

void RootView::dropSplash()
{
    // Nothing to do while the model still wants the splash or it is already gone.
    if (m_app.showSplash() || !m_splash)
        return;
    // The splash may be the one telling; it goes on the next turn of the loop. A timer,
    // not deleteLater(): that one waits for the loop to be left when it is asked for from
    // an event handler that runs before the loop has started, as the first show does.
    m_splash->hide();
    // The QPointer is captured, so if the splash is gone by then the delete is on null.
    QTimer::singleShot(0, this, [splash = m_splash] { delete splash.data(); });
}

void RootView::showEvent(QShowEvent*)
{
    // The splash fills the window, stays on top and starts its animation when the window is shown.
    if (m_splash) {
        m_splash->setGeometry(rect());
        m_splash->raise();
        m_splash->show();
        m_splash->start();
    }
}

void RootView::resizeEvent(QResizeEvent*)
{
    // Every child that is present fills the window.
    for (QWidget* child : { static_cast<QWidget*>(m_sessionView.data()), m_problem.data(),
             static_cast<QWidget*>(m_splash.data()) }) {
        if (child)
            child->setGeometry(rect());
    }
}

void RootView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // With a session open the SessionView covers everything, so a plain canvas-coloured fill is
    // enough.
    if (m_sessionView) {
        painter.fillRect(rect(), m_theme.canvas);
        return;
    }
    // While the library loads, the table's own backdrop: the deck's table, as large as
    // the window, then finds it drawn already and its first frame comes sooner.
    painter.drawImage(QPointF(0, 0), m_backdrop.image(size(), devicePixelRatioF(), m_theme));
}

} // namespace qh
