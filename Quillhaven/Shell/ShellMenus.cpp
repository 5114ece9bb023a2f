#include "Shell/ShellMenus.h"

#include "App/AppModel.h"
#include "App/Preferences.h"
#include "App/SettingsOpener.h"
#include "App/SettingsRouter.h"
#include "Canvas/CanvasKeyMap.h"
#include "DeckExport/ExportCommands.h"
#include "DeckExport/ReplayVideo.h"
#include "Design/ConnectionStyle.h"
#include "Design/ThemeID.h"
#include "Providers/Site.h"
#include "Session/ProjectSession.h"

#include <QAbstractButton>
#include <QActionGroup>
#include <QApplication>
#include <QDesktopServices>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace qh {

namespace {

QString capitalised(QString word)
{
    if (!word.isEmpty())
        word[0] = word[0].toUpper();
    return word;
}

bool isTextWidget(const QWidget* widget)
{
    return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QTextEdit*>(widget)
        || qobject_cast<const QPlainTextEdit*>(widget);
}

} // namespace

ShellMenus::ShellMenus(
    AppModel& app, SettingsRouter& router, SettingsOpener& opener, Actions actions, QWidget* window)
    : QObject(window)
    , m_app(app)
    , m_router(router)
    , m_opener(opener)
    , m_actions(std::move(actions))
    , m_window(window)
{
    connect(&app, &AppModel::sessionChanged, this, &ShellMenus::followSession);
    connect(&app.prefs(), &Preferences::themeChanged, this, &ShellMenus::refresh);
    connect(&app.prefs(), &Preferences::connectionStyleChanged, this, &ShellMenus::refresh);
}

ShellMenus::~ShellMenus() = default;

QAction* ShellMenus::action(const QString& name) const
{
    return m_byName.value(name);
}

QAction* ShellMenus::make(
    const QString& name, const QString& title, const QKeySequence& keys, std::function<void()> run)
{
    auto* action = new QAction(title, m_window);
    action->setObjectName(name);
    action->setShortcut(keys);
    action->setShortcutContext(Qt::ApplicationShortcut);
    m_window->addAction(action);
    if (run)
        connect(action, &QAction::triggered, this, std::move(run));
    m_byName.insert(name, action);
    return action;
}

QAction* ShellMenus::deckCommand(const QString& name, const QString& title, const QKeySequence& keys,
    MenuCommand command, std::function<void(ProjectSession&)> run)
{
    QAction* action = make(name, title, keys, [this, run = std::move(run)] {
        if (ProjectSession* session = m_app.session())
            run(*session);
    });
    m_ruled.insert(action, command);
    return action;
}

QAction* ShellMenus::waiting(const QString& name, const QString& title, const QKeySequence& keys)
{
    QAction* action = make(name, title, keys, {});
    m_waiting.append(action);
    return action;
}

void ShellMenus::populate(QMenuBar& bar)
{
    bar.addMenu(fileMenu());
    bar.addMenu(editMenu());
    bar.addMenu(viewMenu());
    bar.addMenu(cardMenu());
    bar.addMenu(helpMenu());
    followSession();
}

DeckTheme ShellMenus::exportTheme() const
{
    return m_actions.exportTheme ? m_actions.exportTheme() : DeckTheme::paperLight();
}

QMenu* ShellMenus::fileMenu()
{
    auto* menu = new QMenu(QStringLiteral("&File"), m_window);
    menu->addAction(make(QStringLiteral("newProject"), QStringLiteral("New Project"),
        QKeySequence(QStringLiteral("Ctrl+N")), [this] { m_app.newProject(); }));
    menu->addAction(make(QStringLiteral("import"), QStringLiteral("Import…"),
        QKeySequence(QStringLiteral("Ctrl+O")), [this] { m_app.presentImport(); }));
    // Always enabled; without an open deck they do nothing.
    menu->addAction(make(QStringLiteral("addSource"), QStringLiteral("Add Source…"),
        QKeySequence(QStringLiteral("Ctrl+Shift+O")), [this] {
            if (ProjectSession* session = m_app.session())
                session->sources().presentAddSource();
        }));
    menu->addAction(make(QStringLiteral("pasteAsSource"), QStringLiteral("Paste as Source"),
        QKeySequence(QStringLiteral("Ctrl+Shift+V")), [this] {
            if (ProjectSession* session = m_app.session())
                session->sources().pasteAsSource();
        }));
    menu->addSeparator();
    QMenu* exports = menu->addMenu(QStringLiteral("Export"));
    exports->menuAction()->setObjectName(QStringLiteral("export"));
    m_byName.insert(QStringLiteral("export"), exports->menuAction());
    m_ruled.insert(exports->menuAction(), MenuCommand::Export);
    exports->addAction(deckCommand(QStringLiteral("exportDeck"), QStringLiteral("Deck File…"),
        QKeySequence(QStringLiteral("Ctrl+Shift+E")), MenuCommand::Export,
        [this](ProjectSession& session) { m_app.exportDeck(session.project().id); }));
    exports->addAction(deckCommand(QStringLiteral("exportMarkdown"), QStringLiteral("Markdown Outline…"), {},
        MenuCommand::Export, [this](ProjectSession& session) {
            Exporter::exportMarkdown(&m_app, m_app.prompts(), session.project());
        }));
    exports->addAction(deckCommand(QStringLiteral("exportReplay"), QStringLiteral("Replay Video…"), {},
        MenuCommand::Export, [this](ProjectSession&) { ReplayVideo::present(m_app, exportTheme()); }));
    exports->addAction(deckCommand(QStringLiteral("exportImage"), QStringLiteral("Image…"), {},
        MenuCommand::Export, [this](ProjectSession&) { Exporter::exportImage(m_app, exportTheme()); }));
    menu->addSeparator();
    menu->addAction(make(QStringLiteral("quit"), QStringLiteral("Quit"),
        QKeySequence(QStringLiteral("Ctrl+Q")), [this] { m_actions.quit(); }));
    return menu;
}

QMenu* ShellMenus::editMenu()
{
    auto* menu = new QMenu(QStringLiteral("&Edit"), m_window);
    m_undo = make(QStringLiteral("undo"), QStringLiteral("Undo"), QKeySequence::Undo, [this] {
        if (m_session)
            m_session->undoStack().undo();
    });
    m_redo = make(
        QStringLiteral("redo"), QStringLiteral("Redo"), QKeySequence(QStringLiteral("Ctrl+Shift+Z")), [this] {
            if (m_session)
                m_session->undoStack().redo();
        });
    menu->addAction(m_undo);
    menu->addAction(m_redo);
    menu->addSeparator();
    // The text commands go to the text field with the keyboard focus; the canvas answers
    // them itself.
    menu->addAction(make(QStringLiteral("cut"), QStringLiteral("Cut"), {}, [this] { editText("cut"); }));
    menu->addAction(make(QStringLiteral("copy"), QStringLiteral("Copy"), {}, [this] { editText("copy"); }));
    menu->addAction(
        make(QStringLiteral("paste"), QStringLiteral("Paste"), {}, [this] { editText("paste"); }));
    menu->addSeparator();
    menu->addAction(make(QStringLiteral("selectAllCards"), QStringLiteral("Select All Cards"),
        QKeySequence(QStringLiteral("Ctrl+A")), [this] { selectAllCards(); }));
    menu->addAction(deckCommand(QStringLiteral("deleteSelectedCards"),
        QStringLiteral("Delete Selected Cards"), {}, MenuCommand::DeleteSelectedCards,
        [](ProjectSession& s) { s.deleteCards(s.view().selection()); }));
    menu->addSeparator();
    menu->addAction(make(QStringLiteral("settings"), QStringLiteral("Settings…"),
        QKeySequence(QStringLiteral("Ctrl+,")), [this] { m_opener.open(m_router.tab()); }));
    return menu;
}

QMenu* ShellMenus::viewMenu()
{
    auto* menu = new QMenu(QStringLiteral("&View"), m_window);
    const auto always = [this](const QString& name, const QString& title, const QKeySequence& keys,
                            std::function<void(ProjectSession&)> run) {
        return make(name, title, keys, [this, run = std::move(run)] {
            if (ProjectSession* session = m_app.session())
                run(*session);
        });
    };
    menu->addAction(always(QStringLiteral("zoomIn"), QStringLiteral("Zoom In"),
        QKeySequence(QStringLiteral("Ctrl+=")), [](ProjectSession& s) { s.zoomStep(true); }));
    menu->addAction(always(QStringLiteral("zoomOut"), QStringLiteral("Zoom Out"),
        QKeySequence(QStringLiteral("Ctrl+-")), [](ProjectSession& s) { s.zoomStep(false); }));
    menu->addAction(always(QStringLiteral("actualSize"), QStringLiteral("Actual Size"),
        QKeySequence(QStringLiteral("Ctrl+0")), [](ProjectSession& s) { s.zoomToActual(); }));
    menu->addAction(always(QStringLiteral("seeEverything"), QStringLiteral("See Everything"),
        QKeySequence(QStringLiteral("Ctrl+9")), [](ProjectSession& s) { s.fitAll(); }));
    // Desktops keep Ctrl+Alt+T for a terminal.
    menu->addAction(deckCommand(QStringLiteral("tidyUp"), QStringLiteral("Tidy Up"),
        QKeySequence(QStringLiteral("Ctrl+Shift+T")), MenuCommand::TidyUp,
        [](ProjectSession& s) { s.tidyUp(); }));
    menu->addSeparator();
    menu->addAction(always(QStringLiteral("myDeck"), QStringLiteral("My Deck"),
        QKeySequence(QStringLiteral("Ctrl+D")), [](ProjectSession& s) { s.toggleDeck(); }));
    menu->addAction(always(QStringLiteral("searchCards"), QStringLiteral("Search Cards"),
        QKeySequence(QStringLiteral("Ctrl+F")), [](ProjectSession& s) { s.openSearch(); }));
    menu->addSeparator();

    QMenu* deck = menu->addMenu(QStringLiteral("Deck"));
    auto* themes = new QActionGroup(deck);
    for (ThemeID id : allThemeIDs) {
        QAction* row = make(QStringLiteral("theme-") + themeIDWord(id), themeIDLabel(id), {},
            [this, id] { m_app.prefs().setTheme(themeIDWord(id)); });
        row->setCheckable(true);
        row->setData(themeIDWord(id));
        themes->addAction(row);
        deck->addAction(row);
        m_themes.append(row);
    }
    QMenu* connections = menu->addMenu(QStringLiteral("Connections"));
    auto* styles = new QActionGroup(connections);
    for (const auto& [style, word] : connectionStyleWords) {
        const QString text = QString::fromLatin1(word);
        QAction* row = make(QStringLiteral("connections-") + text, capitalised(text), {},
            [this, text] { m_app.prefs().setConnectionStyle(text); });
        row->setCheckable(true);
        row->setData(text);
        styles->addAction(row);
        connections->addAction(row);
        m_connections.append(row);
    }
    return menu;
}

QMenu* ShellMenus::cardMenu()
{
    auto* menu = new QMenu(QStringLiteral("&Card"), m_window);
    const auto focused = [this](const QString& name, const QString& title, MenuCommand command,
                             std::function<void(ProjectSession&, const QUuid&)> run) {
        return deckCommand(name, title, {}, command, [run = std::move(run)](ProjectSession& s) {
            if (const auto focus = s.view().focusID())
                run(s, *focus);
        });
    };
    menu->addAction(focused(QStringLiteral("open"), QStringLiteral("Open"), MenuCommand::Open,
        [](ProjectSession& s, const QUuid& id) { s.openCard(id); }));
    menu->addAction(focused(QStringLiteral("turnOver"), QStringLiteral("Turn Over"), MenuCommand::TurnOver,
        [](ProjectSession& s, const QUuid& id) { s.openBack(id, false); }));
    menu->addAction(deckCommand(QStringLiteral("keep"), QStringLiteral("Keep in My Deck   K"), {},
        MenuCommand::Keep, [](ProjectSession& s) {
            if (!s.view().selection().isEmpty())
                s.toggleKeep(s.view().selection());
            else if (s.view().focusID())
                s.toggleKeep({ *s.view().focusID() });
        }));
    menu->addAction(focused(QStringLiteral("reply"), QStringLiteral("Reply   R"), MenuCommand::Reply,
        [](ProjectSession& s, const QUuid& id) { s.beginReply(id); }));
    menu->addAction(focused(QStringLiteral("addOwnDoor"), QStringLiteral("Add Your Own Door   +"),
        MenuCommand::AddOwnDoor, [](ProjectSession& s, const QUuid& id) { s.openOwnDoorField(id); }));
    menu->addAction(focused(QStringLiteral("dealDifferentDoors"), QStringLiteral("Deal Different Doors"),
        MenuCommand::DealDifferentDoors,
        [](ProjectSession& s, const QUuid& id) { s.requestDoors(id, true, false); }));
    menu->addAction(focused(QStringLiteral("markDecision"), QStringLiteral("Mark as Decision   D"),
        MenuCommand::MarkDecision, [](ProjectSession& s, const QUuid& id) { s.toggleDecision(id); }));
    menu->addAction(focused(QStringLiteral("makeGroundRule"), QStringLiteral("Make Ground Rule   G"),
        MenuCommand::MakeGroundRule, [](ProjectSession& s, const QUuid& id) { s.toggleGroundRule(id); }));
    menu->addAction(focused(QStringLiteral("setAside"), QStringLiteral("Set Aside   S"),
        MenuCommand::SetAside, [](ProjectSession& s, const QUuid& id) { s.toggleSetAside(id); }));
    menu->addAction(focused(QStringLiteral("collapseBranch"), QStringLiteral("Collapse or Expand Branch   C"),
        MenuCommand::CollapseBranch, [](ProjectSession& s, const QUuid& id) { s.toggleCollapse(id); }));
    menu->addAction(focused(QStringLiteral("frameBranch"), QStringLiteral("Frame This Branch   F"),
        MenuCommand::FrameBranch, [](ProjectSession& s, const QUuid&) { s.focusBranch(); }));
    menu->addSeparator();
    menu->addAction(deckCommand(QStringLiteral("writeNewCard"), QStringLiteral("Write a New Card   Shift+N"),
        {}, MenuCommand::WriteNewCard, [](ProjectSession& s) {
            s.beginDraft(
                s.worldPoint(QPointF(s.view().viewport().width() / 2, s.view().viewport().height() / 2)));
        }));
    menu->addAction(
        deckCommand(QStringLiteral("dealAnotherDirection"), QStringLiteral("Deal Another Direction"), {},
            MenuCommand::DealAnotherDirection, [](ProjectSession& s) { s.dealAnotherDirection(); }));
    menu->addSeparator();
    menu->addAction(deckCommand(QStringLiteral("connectSelected"), QStringLiteral("Connect Selected Cards"),
        QKeySequence(QStringLiteral("Ctrl+L")), MenuCommand::ConnectSelected, [](ProjectSession& s) {
            const QList<QUuid> pair = s.view().selection().values();
            if (pair.size() == 2)
                s.connectCards(pair[0], pair[1]);
        }));
    menu->addAction(deckCommand(QStringLiteral("makeSense"), QStringLiteral("Make Sense of Selection"),
        QKeySequence(QStringLiteral("Ctrl+Shift+M")), MenuCommand::MakeSense, [](ProjectSession& s) {
            if (s.view().selection().size() >= 2)
                s.synthesize(s.view().selection().values());
        }));
    // The selected cards, or the kept ones; the session says when there are none.
    menu->addAction(deckCommand(QStringLiteral("landThis"), QStringLiteral("Land This…"),
        QKeySequence(QStringLiteral("Ctrl+Shift+L")), MenuCommand::LandThis,
        [](ProjectSession& s) { s.land(s.landingCandidates(), std::nullopt); }));
    menu->addAction(deckCommand(QStringLiteral("lookForBridges"), QStringLiteral("Look for Bridges"), {},
        MenuCommand::LookForBridges, [](ProjectSession& s) { s.scoutBridges(true); }));
    menu->addSeparator();
    menu->addAction(deckCommand(QStringLiteral("replayProject"), QStringLiteral("Replay Project"),
        QKeySequence(QStringLiteral("Ctrl+Shift+R")), MenuCommand::ReplayProject,
        [](ProjectSession& s) { s.startReplay(); }));
    return menu;
}

QMenu* ShellMenus::helpMenu()
{
    auto* menu = new QMenu(QStringLiteral("&Help"), m_window);
    menu->addAction(make(QStringLiteral("keyboardShortcuts"), QStringLiteral("Keyboard Shortcuts"),
        QKeySequence(QStringLiteral("Ctrl+/")), [this] { m_actions.showShortcuts(); }));
    menu->addAction(make(QStringLiteral("help"), QStringLiteral("Quillhaven Help"), {},
        [this] { openLink(QStringLiteral("Quillhaven Help"), Site::help()); }));
    menu->addAction(make(QStringLiteral("contactSupport"), QStringLiteral("Contact Support"), {},
        [this] { openLink(QStringLiteral("Contact Support"), Site::supportMail()); }));
    menu->addSeparator();
    menu->addAction(make(QStringLiteral("checkForUpdates"), QStringLiteral("Check for Updates…"), {},
        [this] { m_actions.checkForUpdates(); }));
    menu->addAction(make(QStringLiteral("about"), QStringLiteral("About Quillhaven"), {},
        [this] { m_opener.open(SettingsTab::About); }));
    return menu;
}

void ShellMenus::openLink(const QString& title, const QUrl& link)
{
    if (!QDesktopServices::openUrl(link) && m_actions.linkUnopened)
        m_actions.linkUnopened(title, link);
}

void ShellMenus::editText(const char* slot)
{
    QWidget* focus = QApplication::focusWidget();
    if (isTextWidget(focus))
        QMetaObject::invokeMethod(focus, slot);
}

void ShellMenus::selectAllCards()
{
    QWidget* focus = QApplication::focusWidget();
    if (isTextWidget(focus)) {
        QMetaObject::invokeMethod(focus, "selectAll");
        return;
    }
    // Only the main window holds the table; with another window in front nothing happens.
    ProjectSession* session = m_app.session();
    if (!session || QApplication::activeWindow() != m_window)
        return;
    CanvasKeyMap::selectAllCards(*session);
}

void ShellMenus::followSession()
{
    for (const QMetaObject::Connection& link : std::as_const(m_sessionLinks))
        disconnect(link);
    m_sessionLinks.clear();
    m_session = m_app.session();
    if (m_session) {
        m_sessionLinks.append(
            connect(m_session, &ProjectSession::projectChanged, this, &ShellMenus::refresh));
        for (auto signal : { &SessionViewState::selectionChanged, &SessionViewState::focusIDChanged })
            m_sessionLinks.append(connect(&m_session->view(), signal, this, &ShellMenus::refresh));
        QUndoStack* stack = &m_session->undoStack();
        m_sessionLinks.append(connect(stack, &QUndoStack::canUndoChanged, this, &ShellMenus::refresh));
        m_sessionLinks.append(connect(stack, &QUndoStack::canRedoChanged, this, &ShellMenus::refresh));
    }
    refresh();
}

void ShellMenus::refresh()
{
    for (auto it = m_ruled.cbegin(); it != m_ruled.cend(); ++it)
        it.key()->setEnabled(MenuRules::enabled(it.value(), m_session));
    for (QAction* action : std::as_const(m_waiting))
        action->setEnabled(false);
    if (m_undo) {
        m_undo->setEnabled(m_session && m_session->undoStack().canUndo());
        m_redo->setEnabled(m_session && m_session->undoStack().canRedo());
    }
    for (QAction* row : std::as_const(m_themes))
        row->setChecked(row->data().toString() == m_app.prefs().theme());
    for (QAction* row : std::as_const(m_connections))
        row->setChecked(row->data().toString() == m_app.prefs().connectionStyle());
}

} // namespace qh
