/*
 * Wires the program together and drives its launch and its ending. The constructor makes the
 * model, the build controller with its page tools, the settings router and opener, the main window
 * with its menus, the quit flow and quick capture. It then connects preferences, desktop changes,
 * the instance channel, termination signals and the session manager to them. start() must follow
 * construction to hold the capture key and show the window. terminate() and quitQuietly() both set
 * m_terminating so neither runs twice, stop dev servers and exit the event loop; the
 * software-centre probe is started at most once per run and its answer shared.
 */
#include "Shell/QuillhavenApplication.h"

#include "App/AppModel.h"
#include "App/Preferences.h"
#include "App/SettingsOpener.h"
#include "App/SettingsRouter.h"
#include "BuildMode/BuildManager.h"
#include "BuildMode/DevServers.h"
#include "BuildSide/BuildController.h"
#include "Desktop/DesktopSettings.h"
#include "Desktop/InstanceChannel.h"
#include "Desktop/TerminationSignals.h"
#include "Faces/CardMeasurer.h"
#include "Pages/PageTools.h"
#include "Session/ProjectSession.h"
#include "Shell/DialogPrompts.h"
#include "Shell/MainWindow.h"
#include "Shell/QuickCapture.h"
#include "Shell/QuitFlow.h"
#include "Shell/RootView.h"
#include "Shell/SettingsWindow.h"
#include "Shell/ShellLook.h"
#include "Shell/ShellMenus.h"
#include "Shell/ShortcutsWindow.h"
#include "Store/KeychainSecretService.h"
#include "Support/ThreadGuard.h"
#include "Support/TimerClock.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QEventLoop>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSessionManager>
#include <QTextStream>
#include <QUrl>

namespace qh {

namespace {

// Asks, without waiting, whether the desktop opens "appstream:" links, which show a
// program in its software centre; `answer` runs on `context`'s thread while it lives.
void askSoftwareCentre(QObject* context, std::function<void(bool)> answer)
{
    // The process is a child of `context`, so it goes when the context does; each handler that
    // answers also schedules its deletion.
    auto* query = new QProcess(context);
    QObject::connect(
        query, &QProcess::finished, context, [query, answer](int exitCode, QProcess::ExitStatus status) {
            query->deleteLater();
            // True only when xdg-mime exits normally with code 0 and prints a non-blank handler
            // name.
            answer(status == QProcess::NormalExit && exitCode == 0
                && !query->readAllStandardOutput().trimmed().isEmpty());
        });
    QObject::connect(query, &QProcess::errorOccurred, context, [query, answer](QProcess::ProcessError error) {
        // Only a program that never started ends without `finished`.
        if (error != QProcess::FailedToStart)
            return;
        // Returning early for other errors keeps `answer` to one call, since those are followed by
        // `finished`.
        query->deleteLater();
        answer(false);
    });
    query->start(QStringLiteral("xdg-mime"),
        { QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("x-scheme-handler/appstream") });
}

} // namespace

QuillhavenApplication::QuillhavenApplication(
    std::unique_ptr<InstanceChannel> channel, SettingsStore::Found settings, QObject* parent)
    : QObject(parent)
    , m_desktop(std::make_unique<DesktopSettings>())
    , m_keychain(std::make_unique<KeychainSecretService>())
    , m_prompts(std::make_unique<DialogPrompts>())
    , m_clock(std::make_unique<TimerClock>())
    , m_channel(std::move(channel))
{
    // The keychain, prompts and clock are passed by reference; they are declared before m_app, so
    // they are made first and destroyed after it.
    AppEnvironment environment { false, QString(), *m_keychain, *m_prompts, *m_clock, std::move(settings),
        std::make_shared<CardMeasurer>(),
        // Once the login shell's PATH is known, programs not found before are looked for again.
        AgentPrograms::installed(this, [this] { m_app->prefs().forgetAgentLookups(); }) };
    m_app = std::make_unique<AppModel>(std::move(environment));
    m_builds = std::make_unique<BuildController>(*m_app);
    // The agents look at the pages they build, and the checks take each run's page.
    auto pageTools = std::make_unique<PageTools>(m_app->taskRunner(), *m_clock);
    // A guarded pointer, so a lookup made after the dev servers are gone answers "no port" instead
    // of reaching them.
    QPointer<DevServers> devServers(&m_builds->devServers());
    pageTools->setServerPort([devServers](const QString& folder) -> std::optional<int> {
        if (!devServers)
            return std::nullopt;
        const DevServers::State state = devServers->state(folder);
        if (state.kind != DevServers::State::Kind::Running)
            return std::nullopt;
        const int port = state.address.port(state.address.scheme() == QLatin1String("https") ? 443 : 80);
        // A zero or negative port is treated as no server.
        return port > 0 ? std::optional<int>(port) : std::nullopt;
    });
    m_builds->setCamera(std::move(pageTools));
    m_app->setReduceMotion(m_desktop->reduceMotion());
    m_router = std::make_unique<SettingsRouter>();
    m_opener = std::make_unique<SettingsOpener>(*m_router);

    // The root view's settings button opens the Model tab through the same opener the menus use.
    auto* root = new RootView(*m_app, *m_desktop, *m_clock, [this] { m_opener->open(SettingsTab::Model); });
    root->setShowShortcuts([this] { showShortcuts(); });
    root->setBuildState(&m_builds->state());
    root->setBuildController(m_builds.get());
    m_window = std::make_unique<MainWindow>(root);
    // Dialogs raised by the model are parented to the main window.
    m_prompts->setParentWindow(m_window.get());
    m_menus = new ShellMenus(*m_app, *m_router, *m_opener,
        ShellMenus::Actions {
            [this] { requestQuit(); },
            [this] { showShortcuts(); },
            [this] { checkForUpdates(); },
            [this](const QString& title, const QUrl& link) { tellLinkUnopened(title, link); },
            [this] { return ShellLook::windowTheme(m_app->prefs(), m_desktop->dark()).theme; },
        },
        m_window.get());
    m_menus->populate(*m_window->menuBar());
    m_opener->setAction([this] { showSettings(); });
    connect(
        m_app.get(), &AppModel::settingsRequested, this, [this](SettingsTab tab) { m_opener->open(tab); });
    // Closing the main window does not close it directly; it asks the quit flow like the Quit menu
    // does.
    connect(m_window.get(), &MainWindow::closeRequested, this, &QuillhavenApplication::requestQuit);

    // The seams are, in order: the live build ids, stopping one, the shutting-down switch, whether
    // a deck is open, commit-and-save, the save error, and showing an alert.
    m_quit = std::make_unique<QuitFlow>(
        QuitFlow::Seams {
            [this] {
                QList<QUuid> ids;
                for (const RunningBuild& build : m_app->runningBuilds())
                    ids.append(build.id);
                return ids;
            },
            [this](const QUuid& id) { m_app->stopBuild(id); },
            [this](bool on) { m_builds->manager().setShuttingDown(on); },
            [this] { return m_app->session() != nullptr; },
            [this] {
                ProjectSession* session = m_app->session();
                // The draft and the unsent thought are committed before the flush so they are in
                // what gets written.
                session->edits().commitDraft();
                session->keepUnsentThought();
                const ThreadGuard::Allowed waiting(ThreadGuard::Waiver::SaveAtQuit);
                return session->flushSaveNow();
            },
            [this] { return m_app->session() ? m_app->session()->saveError() : std::optional<QString>(); },
            [this](const QuitAlert& alert) {
                // Button 0 is the default of every quit alert.
                return DialogPrompts::alert(m_window.get(), alert.message, alert.detail, alert.buttons, 0);
            },
        },
        *m_clock);
    // Only the Later path ends here; a true answer ends the program, a false one leaves it
    // running.
    connect(m_quit.get(), &QuitFlow::decided, this, [this](bool quit) {
        if (quit)
            terminate();
    });

    // The main window comes forward only when a deck really started; `done` is called either way,
    // so a refused start can show the prompt again.
    m_capture = std::make_unique<QuickCapture>(
        [this](const QString& thought, std::function<void(bool)> done) {
            QuickCapture::startDeck(*m_app, thought, [this, done = std::move(done)](bool started) {
                if (started)
                    m_window->bringForward();
                done(started);
            });
        },
        [this] { return ShellLook::windowTheme(m_app->prefs(), m_desktop->dark()).theme; });
    // Turning the setting on or off holds or lets go of the key straight away.
    connect(&m_app->prefs(), &Preferences::quickCaptureRequested, m_capture.get(), &QuickCapture::update);
    // A settings window made later reads the note itself in showSettings, so only an open one
    // needs telling.
    connect(m_capture.get(), &QuickCapture::noteChanged, this, [this](const QString& note) {
        if (m_settings)
            m_settings->setQuickCaptureNote(note);
    });

    // The keyboard and settings windows recolour with the main one.
    const auto followLook = [this] {
        const DeckTheme theme = ShellLook::windowTheme(m_app->prefs(), m_desktop->dark()).theme;
        if (m_shortcuts)
            m_shortcuts->setTheme(theme);
        if (m_settings)
            m_settings->setTheme(theme, m_desktop->dark());
    };
    connect(&m_app->prefs(), &Preferences::themeChanged, this, followLook);
    connect(&m_app->prefs(), &Preferences::appearanceChanged, this, followLook);
    connect(m_desktop.get(), &DesktopSettings::changed, this, followLook);
    // The table, the slots and the draft card move less when the desktop asks for it.
    connect(m_desktop.get(), &DesktopSettings::changed, this,
        [this] { m_app->setReduceMotion(m_desktop->reduceMotion()); });

    if (m_channel)
        connect(m_channel.get(), &InstanceChannel::received, this, &QuillhavenApplication::handle);

    m_signals = std::make_unique<TerminationSignals>();
    connect(m_signals.get(), &TerminationSignals::received, this, &QuillhavenApplication::quitQuietly);
    connect(qApp, &QGuiApplication::commitDataRequest, this, &QuillhavenApplication::commitData);
    // Closing the last window does not end the event loop; only QCoreApplication::exit in
    // terminate or quitQuietly does.
    QApplication::setQuitOnLastWindowClosed(false);
}

QuillhavenApplication::~QuillhavenApplication()
{
    // Capture goes first, then the floating windows (deleting through a null guarded pointer does
    // nothing), then the main window, before the other members go in reverse declaration order.
    m_capture.reset();
    delete m_shortcuts.data();
    delete m_settings.data();
    m_window.reset();
}

void QuillhavenApplication::start(const LaunchArguments& arguments)
{
    // The key is held from the saved preference before the window shows.
    m_capture->update(m_app->prefs().quickCapture());
    m_window->show();
    handle(arguments);
}

void QuillhavenApplication::handle(const LaunchArguments& arguments)
{
    // Decks are imported before anything is shown; a launch without `capture` just brings the main
    // window forward.
    for (const QString& deck : arguments.decks)
        m_app->importDeck(deck);
    if (arguments.capture)
        m_capture->show();
    else
        m_window->bringForward();
}

void QuillhavenApplication::requestQuit()
{
    switch (m_quit->request()) {
    case QuitFlow::Reply::Now:
        terminate();
        return;
    // With Later nothing more happens here; terminate is called from the `decided` handler.
    case QuitFlow::Reply::Later: // `decided` follows
    case QuitFlow::Reply::Cancel:
    case QuitFlow::Reply::Ignored:
        return;
    }
}

void QuillhavenApplication::terminate()
{
    // A second ending, from the quit flow and a signal at once, returns here.
    if (m_terminating)
        return;
    m_terminating = true;
    // Dev servers are stopped before the final flush.
    m_builds->stopDevServers();
    // The last word: whatever changed since the answer is written too; it can't stop the
    // end any more.
    if (ProjectSession* session = m_app->session()) {
        const ThreadGuard::Allowed waiting(ThreadGuard::Waiver::SaveAtQuit);
        session->flushSaveNow();
    }
    QCoreApplication::exit(0);
}

void QuillhavenApplication::quitQuietly()
{
    if (m_terminating)
        return;
    const ThreadGuard::Allowed waiting(ThreadGuard::Waiver::SaveAtLogout);
    // No dialog can be shown for a signal or logout, so a failed save is only written to standard
    // error.
    if (!m_quit->saveQuietly()) {
        const auto error = m_app->session() ? m_app->session()->saveError() : std::nullopt;
        QTextStream(stderr) << "Quillhaven couldn't save the open deck before ending: "
                            << error.value_or(QStringLiteral("unknown error")) << '\n';
    }
    // Set after the save so a request arriving during it still finds the program running.
    m_terminating = true;
    m_builds->stopDevServers();
    QCoreApplication::exit(0);
}

void QuillhavenApplication::commitData(QSessionManager& manager)
{
    // Without interaction the save is tried quietly and the logout is never cancelled, whatever
    // the save's outcome.
    if (!manager.allowsInteraction()) {
        const ThreadGuard::Allowed waiting(ThreadGuard::Waiver::SaveAtLogout);
        m_quit->saveQuietly();
        return;
    }
    bool quit = false;
    switch (m_quit->request()) {
    case QuitFlow::Reply::Now:
        quit = true;
        break;
    case QuitFlow::Reply::Later: {
        // The session manager takes the answer only before this call returns, so the
        // question is waited for here; within the wait, nothing else is waived.
        const ThreadGuard::Allowed waiting(ThreadGuard::Waiver::AnswerAtLogout);
        ThreadGuard::offGuiThread("QuillhavenApplication::commitData");
        QEventLoop wait;
        // The lambda writes `quit` by reference; the connection is tied to `wait`, so it ends with
        // the block.
        connect(m_quit.get(), &QuitFlow::decided, &wait, [&](bool answer) {
            quit = answer;
            wait.quit();
        });
        wait.exec();
        break;
    }
    case QuitFlow::Reply::Cancel:
    case QuitFlow::Reply::Ignored:
        break;
    }
    // Cancel and Ignored leave `quit` false, so a logout that comes while a quit question is
    // already open is cancelled too.
    manager.release();
    if (!quit)
        manager.cancel();
}

void QuillhavenApplication::showShortcuts()
{
    // Made on first use; the guarded pointer turns null if the window is deleted, and the next
    // call makes a new one.
    if (!m_shortcuts)
        m_shortcuts = new ShortcutsWindow(ShellLook::windowTheme(m_app->prefs(), m_desktop->dark()).theme);
    m_shortcuts->show();
    m_shortcuts->raise();
    m_shortcuts->activateWindow();
}

void QuillhavenApplication::showSettings()
{
    if (!m_settings) {
        SettingsView::Panes panes;
        panes.prefs = &m_app->prefs();
        panes.dealers = &m_app->dealers();
        panes.app = m_app.get();
        // The note is copied at creation; later changes arrive through noteChanged.
        panes.captureNote = m_capture->note();
        panes.centreProbe = [this](QObject* context, std::function<void(bool)> answer) {
            softwareCentre(context, std::move(answer));
        };
        panes.desktopDark = m_desktop->dark();
        panes.history = &m_builds->snapshotHistory();
        m_settings = new SettingsWindow(
            std::move(panes), *m_router, ShellLook::windowTheme(m_app->prefs(), m_desktop->dark()).theme);
    }
    m_settings->show();
    m_settings->raise();
    m_settings->activateWindow();
}

void QuillhavenApplication::tellLinkUnopened(const QString& title, const QUrl& link)
{
    // A mail link's address is the address itself; a page's is its whole URL.
    const QString address = link.scheme() == QLatin1String("mailto") ? link.path() : link.toString();
    const int copy = DialogPrompts::alert(m_window.get(),
        QStringLiteral("No program on this computer opened “%1”.").arg(title),
        QStringLiteral("Its address is %1. Copy it to open it another way.").arg(address),
        { QStringLiteral("Copy Address"), QStringLiteral("OK") }, 1);
    // Button 1, OK, is the default; only an explicit Copy Address fills the clipboard.
    if (copy == 0)
        QGuiApplication::clipboard()->setText(address);
}

void QuillhavenApplication::softwareCentre(QObject* context, std::function<void(bool)> answer)
{
    // Asked once per run: the answer is kept, and callers that ask meanwhile wait with it.
    if (m_softwareCentre) {
        answer(*m_softwareCentre);
        return;
    }
    // Answers for a context that has since been destroyed are dropped.
    const QPointer<QObject> target(context);
    m_centreWaiting.append([target, answer](bool handled) {
        if (target)
            answer(handled);
    });
    // Only the first waiter starts the query; later callers just join the list.
    if (m_centreWaiting.size() > 1)
        return;
    askSoftwareCentre(this, [this](bool handled) {
        m_softwareCentre = handled;
        // The answer is cached and the list emptied before any callback runs, so a callback that
        // asks again gets the cached answer at once.
        const auto waiting = std::exchange(m_centreWaiting, {});
        for (const auto& tell : waiting)
            tell(handled);
    });
}

void QuillhavenApplication::checkForUpdates()
{
    // The dialog is built only once the probe answers, since the extra button depends on it.
    softwareCentre(this, [this](bool centreAvailable) {
        QMessageBox box(m_window.get());
        box.setWindowTitle(QStringLiteral("Check for Updates"));
        box.setText(QStringLiteral("Quillhaven %1").arg(QCoreApplication::applicationVersion()));
        box.setInformativeText(QStringLiteral("Updates come from your system's package manager."));
        QPushButton* centre = nullptr;
        if (centreAvailable)
            centre = box.addButton(QStringLiteral("Open Software Centre"), QMessageBox::ActionRole);
        box.addButton(QMessageBox::Ok);
        box.exec();
        // The software-centre link is opened only when that button was clicked, not on OK or
        // close.
        if (centre && box.clickedButton() == centre)
            QDesktopServices::openUrl(QUrl(QStringLiteral("appstream://app.quillhaven.Quillhaven")));
    });
}

} // namespace qh
