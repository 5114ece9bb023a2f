#pragma once

#include "Design/Theme/DeckTheme.h"
#include "Session/CommandID.h"

#include <QHash>
#include <QKeySequence>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <functional>

class QAction;
class QMenu;
class QMenuBar;
class QUrl;
class QWidget;

namespace qh {

class AppModel;
class ProjectSession;
class SettingsOpener;
class SettingsRouter;

// The menu bar of the main window: every command of the program, each a thin door into an
// operation of the application model or the open deck. Commands find their deck through
// the model when they run, never through a window. The actions are application-wide
// shortcuts, so they work with the settings window in front; their enabled states follow
// the deck's signals, so a disabled action's shortcut never fires. Commands whose
// operation the program doesn't have yet stay disabled.
class ShellMenus final : public QObject {
    Q_OBJECT

public:
    struct Actions {
        std::function<void()> quit;
        std::function<void()> showShortcuts;
        std::function<void()> checkForUpdates;
        // No program on this computer opened the link of the command titled so.
        std::function<void(const QString& title, const QUrl& link)> linkUnopened;
        // The look the picture and the film are drawn in: the window's theme.
        std::function<DeckTheme()> exportTheme;
    };

    ShellMenus(
        AppModel& app, SettingsRouter& router, SettingsOpener& opener, Actions actions, QWidget* window);
    ~ShellMenus() override;

    void populate(QMenuBar& bar);

    // The action of a command by its object name ("tidyUp", "deleteSelectedCards", …).
    QAction* action(const QString& name) const;

    // Brings every enabled state and check mark up to date.
    void refresh();

private:
    QAction* make(
        const QString& name, const QString& title, const QKeySequence& keys, std::function<void()> run);
    // A command ruled by the command list's enabled state.
    QAction* deckCommand(const QString& name, const QString& title, const QKeySequence& keys,
        CommandID command, std::function<void(ProjectSession&)> run);
    // A command of the command list as it stands there: name, title, shortcut and operation.
    QAction* listed(CommandID command);
    // A command whose operation arrives later: shown, never enabled.
    QAction* waiting(const QString& name, const QString& title, const QKeySequence& keys = {});
    void followSession();
    void selectAllCards();
    void editText(const char* slot);
    void openLink(const QString& title, const QUrl& link);

    DeckTheme exportTheme() const;
    QMenu* fileMenu();
    QMenu* editMenu();
    QMenu* viewMenu();
    QMenu* cardMenu();
    QMenu* helpMenu();

    AppModel& m_app;
    SettingsRouter& m_router;
    SettingsOpener& m_opener;
    Actions m_actions;
    QWidget* m_window;
    QHash<QString, QAction*> m_byName;
    QHash<QAction*, CommandID> m_ruled;
    QList<QAction*> m_waiting;
    QList<QAction*> m_themes;
    QList<QAction*> m_connections;
    QPointer<ProjectSession> m_session;
    QList<QMetaObject::Connection> m_sessionLinks;
};

} // namespace qh
