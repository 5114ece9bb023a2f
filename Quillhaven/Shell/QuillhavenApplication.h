#pragma once

#include "App/SettingsStore.h"
#include "Desktop/LaunchArguments.h"
#include "Shell/SettingsWindow.h"
#include "Shell/ShortcutsWindow.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class QSessionManager;
class QUrl;

namespace qh {

class AppModel;
class BuildController;
class DesktopSettings;
class DialogPrompts;
class InstanceChannel;
class Keychain;
class MainWindow;
class QuickCapture;
class QuitFlow;
class SessionClock;
class SettingsOpener;
class SettingsRouter;
class ShellMenus;
class TerminationSignals;

// The program: makes the application model, the main window with its menus, and the
// keyboard and settings windows on request; answers the model's questions with dialogs;
// takes deck files and capture requests from the command line and from later launches;
// and ends only through the quit flow, which commits and saves the open deck first.
class QuillhavenApplication final : public QObject {
    Q_OBJECT

public:
    // `channel` (may be none) already listens for later launches; `settings` is what the
    // settings file held, read off the GUI thread before the program is made.
    QuillhavenApplication(
        std::unique_ptr<InstanceChannel> channel, SettingsStore::Found settings, QObject* parent = nullptr);
    ~QuillhavenApplication() override;

    // Shows the main window and carries out the launch's own arguments.
    void start(const LaunchArguments& arguments);

    AppModel& model() const { return *m_app; }
    MainWindow& mainWindow() const { return *m_window; }
    ShellMenus& menus() const { return *m_menus; }
    QuickCapture& quickCapture() const { return *m_capture; }
    QuitFlow& quitFlow() const { return *m_quit; }

    // Deck files to import, the quick-capture prompt.
    void handle(const LaunchArguments& arguments);
    // A quit request from the menu, the main window or the desktop.
    void requestQuit();

    void showShortcuts();
    void showSettings();
    void checkForUpdates();
    // Whether the desktop opens "appstream:" links, asked once per run; `answer` runs on
    // this thread while `context` lives.
    void softwareCentre(QObject* context, std::function<void(bool)> answer);
    void tellLinkUnopened(const QString& title, const QUrl& link);

private:
    void terminate();
    void commitData(QSessionManager& manager);
    void quitQuietly();

    std::unique_ptr<DesktopSettings> m_desktop;
    std::unique_ptr<Keychain> m_keychain;
    std::unique_ptr<DialogPrompts> m_prompts;
    std::unique_ptr<SessionClock> m_clock;
    std::unique_ptr<AppModel> m_app;
    // Build mode's wiring, made after the model and gone before it.
    std::unique_ptr<BuildController> m_builds;
    std::unique_ptr<SettingsRouter> m_router;
    std::unique_ptr<SettingsOpener> m_opener;
    std::unique_ptr<MainWindow> m_window;
    ShellMenus* m_menus = nullptr;
    std::unique_ptr<QuitFlow> m_quit;
    std::unique_ptr<QuickCapture> m_capture;
    std::unique_ptr<InstanceChannel> m_channel;
    std::unique_ptr<TerminationSignals> m_signals;
    QPointer<ShortcutsWindow> m_shortcuts;
    QPointer<SettingsWindow> m_settings;
    bool m_terminating = false;
    std::optional<bool> m_softwareCentre;
    QList<std::function<void(bool)>> m_centreWaiting;
};

} // namespace qh
