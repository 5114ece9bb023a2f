/*
 * Builds the main window's five menus and keeps each action's enabled state and check mark in step
 * with the open deck and the preferences. Every action comes from make, which names it, gives it
 * an application-wide shortcut, adds it to the window and records it by name. deckCommand and
 * listed also record the command that rules the action. populate must be called once to fill the
 * bar; it ends in followSession, which points the refresh signals at whichever session the
 * application model holds. refresh walks the recorded actions: the catalogue decides ruled ones,
 * waiting ones are disabled, and theme and connection rows are checked against the preferences.
 */
#include "Shell/ShellMenus.h"

#include "App/AppModel.h"
#include "App/Preferences.h"
#include "App/SettingsOpener.h"
#include "App/SettingsRouter.h"
#include "Canvas/CanvasKeyMap.h"
#include "DeckExport/ExportCommands.h"
#include "DeckExport/ReplayVideo.h"
#include "Design/Theme/ConnectionStyle.h"
#include "Design/Theme/ThemeID.h"
#include "Providers/Site.h"
#include "Session/CommandCatalogue.h"
#include "Session/ProjectSession.h"
#include "Session/SessionNavigator.h"
#include "Session/SessionOverlays.h"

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

// Upper-cases only the first character; an empty word comes back unchanged. The connection-style
// titles come from here.
QString capitalised(QString word)
{
    if (!word.isEmpty())
        word[0] = word[0].toUpper();
    return word;
}

// True for the three Qt text editors whose cut, copy, paste and selectAll slots are invoked by
// name below. A null widget gives false, because qobject_cast returns null for null.
bool isTextWidget(const QWidget* widget)
{
    return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QTextEdit*>(widget)
        || qobject_cast<const QPlainTextEdit*>(widget);
}

} // namespace

// The menus object is a child of the window, so it lives as long as the window does. A session
// swap rewires the signals, and a theme or connection-style change re-runs refresh so the check
// marks move.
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

// Null for an unknown name. Names are recorded only as actions are made, so before populate every
// lookup returns null.
QAction* ShellMenus::action(const QString& name) const
{
    return m_byName.value(name);
}

QAction* ShellMenus::make(
    const QString& name, const QString& title, const QKeySequence& keys, std::function<void()> run)
{
    // The action is parented to the window and added to it. With the application shortcut context,
    // its keys work while any window of the program is active.
    auto* action = new QAction(title, m_window);
    action->setObjectName(name);
    action->setShortcut(keys);
    action->setShortcutContext(Qt::ApplicationShortcut);
    m_window->addAction(action);
    // An empty run leaves the action unconnected, so triggering it does nothing.
    if (run)
        connect(action, &QAction::triggered, this, std::move(run));
    // A second action under the same name replaces the first in the lookup. The first still works,
    // but action() no longer finds it.
    m_byName.insert(name, action);
    return action;
}

QAction* ShellMenus::deckCommand(const QString& name, const QString& title, const QKeySequence& keys,
    CommandID command, std::function<void(ProjectSession&)> run)
{
    // The session is looked up when the action fires, not when it is made. The action therefore
    // follows whichever deck is open and does nothing when none is.
    QAction* action = make(name, title, keys, [this, run = std::move(run)] {
        if (ProjectSession* session = m_app.session())
            run(*session);
    });
    // This entry is what lets refresh enable or disable the action through the catalogue.
    m_ruled.insert(action, command);
    return action;
}

QAction* ShellMenus::listed(CommandID id)
{
    // Name, title, shortcut and operation all come from the catalogue entry, so the menu and the
    // catalogue cannot drift apart.
    const Command& command = CommandCatalogue::of(id);
    return deckCommand(command.name, command.barText(), command.shortcut, id,
        [id](ProjectSession& session) { CommandCatalogue::runOnAim(id, session); });
}

QAction* ShellMenus::waiting(const QString& name, const QString& title, const QKeySequence& keys)
{
    // No run function, and refresh disables it on every pass.
    QAction* action = make(name, title, keys, {});
    m_waiting.append(action);
    return action;
}

// The menus appear in the order File, Edit, View, Card, Help. The closing followSession does the
// first refresh, so actions start with the catalogue's enabled states rather than Qt's default of
// enabled.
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
    // Without an exportTheme callback, the picture and the film are drawn in the light paper
    // theme.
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
    // The submenu's own action is registered under "export" and ruled by the Export command. The
    // whole submenu therefore greys out along with its four entries.
    QMenu* exports = menu->addMenu(QStringLiteral("Export"));
    exports->menuAction()->setObjectName(QStringLiteral("export"));
    m_byName.insert(QStringLiteral("export"), exports->menuAction());
    m_ruled.insert(exports->menuAction(), CommandID::Export);
    // Only the project's id is handed over; the model finds the deck from it.
    exports->addAction(deckCommand(QStringLiteral("exportDeck"), QStringLiteral("Deck File…"),
        QKeySequence(QStringLiteral("Ctrl+Shift+E")), CommandID::Export,
        [this](ProjectSession& session) { m_app.exportDeck(session.project().id); }));
    exports->addAction(deckCommand(QStringLiteral("exportMarkdown"), QStringLiteral("Markdown Outline…"), {},
        CommandID::Export, [this](ProjectSession& session) {
            Exporter::exportMarkdown(&m_app, m_app.prompts(), session.project());
        }));
    // Replay and image take nothing from the session argument; they read the model and the
    // window's theme. Going through deckCommand still gates them on the Export command.
    exports->addAction(deckCommand(QStringLiteral("exportReplay"), QStringLiteral("Replay Video…"), {},
        CommandID::Export, [this](ProjectSession&) { ReplayVideo::present(m_app, exportTheme()); }));
    exports->addAction(deckCommand(QStringLiteral("exportImage"), QStringLiteral("Image…"), {},
        CommandID::Export, [this](ProjectSession&) { Exporter::exportImage(m_app, exportTheme()); }));
    menu->addSeparator();
    menu->addAction(make(QStringLiteral("quit"), QStringLiteral("Quit"),
        QKeySequence(QStringLiteral("Ctrl+Q")), [this] { m_actions.quit(); }));
    return menu;
}

QMenu* ShellMenus::editMenu()
{
    auto* menu = new QMenu(QStringLiteral("&Edit"), m_window);
    menu->addAction(listed(CommandID::Undo));
    menu->addAction(listed(CommandID::Redo));
    menu->addSeparator();
    // The text commands go to the text field with the keyboard focus; the canvas answers
    // them itself.
    menu->addAction(make(QStringLiteral("cut"), QStringLiteral("Cut"), {}, [this] { editText("cut"); }));
    // Cut, Copy and Paste carry no shortcut, so their keys stay with whatever widget has focus.
    // The menu entries reach a focused text field and do nothing anywhere else.
    menu->addAction(make(QStringLiteral("copy"), QStringLiteral("Copy"), {}, [this] { editText("copy"); }));
    menu->addAction(
        make(QStringLiteral("paste"), QStringLiteral("Paste"), {}, [this] { editText("paste"); }));
    menu->addSeparator();
    // Always enabled: a text field with the keyboard focus takes it first.
    const Command& selectAll = CommandCatalogue::of(CommandID::SelectAll);
    // Made with make rather than listed, so it never enters m_ruled and refresh never disables it.
    menu->addAction(
        make(selectAll.name, selectAll.barText(), selectAll.shortcut, [this] { selectAllCards(); }));
    menu->addAction(listed(CommandID::Delete));
    menu->addSeparator();
    // Opens settings on the router's current tab, so the window comes back where it was left.
    menu->addAction(make(QStringLiteral("settings"), QStringLiteral("Settings…"),
        QKeySequence(QStringLiteral("Ctrl+,")), [this] { m_opener.open(m_router.tab()); }));
    return menu;
}

QMenu* ShellMenus::viewMenu()
{
    auto* menu = new QMenu(QStringLiteral("&View"), m_window);
    // Like deckCommand but not recorded in m_ruled. These entries stay enabled and quietly do
    // nothing without a session.
    const auto always = [this](const QString& name, const QString& title, const QKeySequence& keys,
                            std::function<void(ProjectSession&)> run) {
        return make(name, title, keys, [this, run = std::move(run)] {
            if (ProjectSession* session = m_app.session())
                run(*session);
        });
    };
    menu->addAction(always(QStringLiteral("zoomIn"), QStringLiteral("Zoom In"),
        QKeySequence(QStringLiteral("Ctrl+=")), [](ProjectSession& s) { s.navigator().zoomStep(true); }));
    menu->addAction(always(QStringLiteral("zoomOut"), QStringLiteral("Zoom Out"),
        QKeySequence(QStringLiteral("Ctrl+-")), [](ProjectSession& s) { s.navigator().zoomStep(false); }));
    menu->addAction(always(QStringLiteral("actualSize"), QStringLiteral("Actual Size"),
        QKeySequence(QStringLiteral("Ctrl+0")), [](ProjectSession& s) { s.navigator().zoomToActual(); }));
    menu->addAction(always(QStringLiteral("seeEverything"), QStringLiteral("See Everything"),
        QKeySequence(QStringLiteral("Ctrl+9")), [](ProjectSession& s) { s.navigator().fitAll(); }));
    menu->addAction(listed(CommandID::TidyUp));
    menu->addSeparator();
    menu->addAction(always(QStringLiteral("myDeck"), QStringLiteral("My Deck"),
        QKeySequence(QStringLiteral("Ctrl+D")), [](ProjectSession& s) { s.overlays().toggleDeck(); }));
    menu->addAction(always(QStringLiteral("searchCards"), QStringLiteral("Search Cards"),
        QKeySequence(QStringLiteral("Ctrl+F")), [](ProjectSession& s) { s.overlays().openSearch(); }));
    menu->addSeparator();

    QMenu* deck = menu->addMenu(QStringLiteral("Deck"));
    // The group is exclusive, so checking one theme row unchecks the others.
    auto* themes = new QActionGroup(deck);
    for (ThemeID id : allThemeIDs) {
        // Choosing a row only writes the preference. The check mark moves when themeChanged
        // reaches refresh.
        QAction* row = make(QStringLiteral("theme-") + themeIDWord(id), themeIDLabel(id), {},
            [this, id] { m_app.prefs().setTheme(themeIDWord(id)); });
        row->setCheckable(true);
        // The row's data holds the preference word that refresh compares against.
        row->setData(themeIDWord(id));
        themes->addAction(row);
        deck->addAction(row);
        m_themes.append(row);
    }
    QMenu* connections = menu->addMenu(QStringLiteral("Connections"));
    auto* styles = new QActionGroup(connections);
    for (const auto& [style, word] : connectionStyleWords) {
        // One word serves as the object-name suffix, the stored preference value and, capitalised,
        // the title.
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
    // Each inner list is one group of the Card menu.
    const QList<QList<CommandID>> groups = {
        { CommandID::Open, CommandID::TurnOver, CommandID::Keep, CommandID::Reply, CommandID::OwnDoor,
            CommandID::DealDifferentDoors, CommandID::Decision, CommandID::GroundRule, CommandID::SetAside,
            CommandID::Branch, CommandID::FrameBranch },
        { CommandID::WriteNewCard, CommandID::DealAnotherDirection },
        { CommandID::Connect, CommandID::MakeSense, CommandID::LandThis, CommandID::LookForBridges },
        { CommandID::ReplayProject },
    };
    for (const QList<CommandID>& group : groups) {
        // Every group but the first is preceded by a separator.
        if (group != groups.front())
            menu->addSeparator();
        for (CommandID id : group)
            menu->addAction(listed(id));
    }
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
    // openUrl returns false when no handler took the link. Only then, and only if a callback was
    // supplied, is the person told, using the command's title.
    if (!QDesktopServices::openUrl(link) && m_actions.linkUnopened)
        m_actions.linkUnopened(title, link);
}

void ShellMenus::editText(const char* slot)
{
    // The slot is called through the meta-object by its name, so one path serves all three editor
    // kinds. With no focus widget, or a non-text one, nothing happens.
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
    // The cards are selected only when a deck is open and the main window is the active one.
    if (!session || QApplication::activeWindow() != m_window)
        return;
    CanvasKeyMap::selectAllCards(*session);
}

void ShellMenus::followSession()
{
    // Old connections are dropped first. A replaced session then stops triggering refresh, and
    // repeated calls never stack duplicate connections.
    for (const QMetaObject::Connection& link : std::as_const(m_sessionLinks))
        disconnect(link);
    m_sessionLinks.clear();
    // m_session is a QPointer, so a session destroyed without a sessionChanged signal reads as
    // null in refresh rather than dangling.
    m_session = m_app.session();
    if (m_session) {
        m_sessionLinks.append(
            connect(m_session, &ProjectSession::projectChanged, this, &ShellMenus::refresh));
        // Project, selection, focus and undo-state changes can each change the catalogue's
        // answers, so each one re-runs refresh.
        for (auto signal : { &SessionViewState::selectionChanged, &SessionViewState::focusIDChanged })
            m_sessionLinks.append(connect(&m_session->view(), signal, this, &ShellMenus::refresh));
        QUndoStack* stack = &m_session->undoStack();
        m_sessionLinks.append(connect(stack, &QUndoStack::canUndoChanged, this, &ShellMenus::refresh));
        m_sessionLinks.append(connect(stack, &QUndoStack::canRedoChanged, this, &ShellMenus::refresh));
    }
    // Runs with no session as well, so every ruled action takes the catalogue's answer for a null
    // session.
    refresh();
}

void ShellMenus::refresh()
{
    // The catalogue receives the session pointer, which is null while no deck is open.
    for (auto it = m_ruled.cbegin(); it != m_ruled.cend(); ++it)
        it.key()->setEnabled(CommandCatalogue::enabled(it.value(), m_session));
    for (QAction* action : std::as_const(m_waiting))
        action->setEnabled(false);
    // A stored word that matches no row leaves every row unchecked.
    for (QAction* row : std::as_const(m_themes))
        row->setChecked(row->data().toString() == m_app.prefs().theme());
    for (QAction* row : std::as_const(m_connections))
        row->setChecked(row->data().toString() == m_app.prefs().connectionStyle());
}

} // namespace qh
