#pragma once

#include "Canvas/CanvasBackground.h"
#include "Design/Theme/DeckTheme.h"
#include "Dock/DockServices.h"
#include "Landing/LandingSheet.h"
#include "Shell/SessionView.h"
#include "Shell/SplashView.h"

#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <functional>

namespace qh {

class BuildState;
class Favicons;

class AppModel;
class BuildController;
class BuildingPill;
class CanvasWidget;
class RunTick;
class ProjectSession;
class DesktopSettings;
class SessionClock;

// The main window's content: the library problem while the library can't be opened, else
// the open deck (a fresh SessionView per project, so another deck starts with fresh view
// state), else the bare table; the opening animation lies over it until it is done. It
// makes the window's theme from the look settings and the desktop, and follows both.
class RootView final : public QWidget {
    Q_OBJECT

public:
    enum class Content {
        Problem,
        Session,
        Backdrop,
    };

    // `openModelSettings` is what the deck's controls use to show the model settings.
    RootView(AppModel& app, DesktopSettings& desktop, SessionClock& clock,
        std::function<void()> openModelSettings = {}, QWidget* parent = nullptr);
    ~RootView() override;

    Content content() const { return m_content; }
    SessionView* sessionView() const { return m_sessionView; }
    SplashView* splash() const { return m_splash; }
    const DeckTheme& theme() const { return m_theme; }

    // The build side the deck's build questions come from; none shows none.
    void setBuildController(BuildController* builds);

    // What the dock's "All shortcuts…" opens.
    void setShowShortcuts(std::function<void()> show) { m_showShortcuts = std::move(show); }

    // The live builds the table's build cards show.
    void setBuildState(const BuildState* builds);

    // Which screen the model asks for.
    static Content contentFor(const AppModel& app);

Q_SIGNALS:
    // A new SessionView took the place of the previous one.
    void sessionViewChanged(qh::SessionView* view);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();
    // The composer, the key-entry card, the slots and the card menu of the open deck.
    void installDeckControls(SessionView& view);
    // The consent and path cards over the deck, answering through the build side.
    void installBuildQuestions(SessionView& view);
    // What the dock band reaches beyond the deck: shortcuts, exports, the file manager,
    // the build panel.
    DockServices dockServices();
    // The build panel's and the building pill's ways into the sessions and the builds.
    QWidget* makeBuildPanel(std::function<void()> done);
    QWidget* makeBuildingPill(ProjectSession& session, const DeckTheme& theme);
    // Saving, alerts and printing for the landing sheet, through the shell's dialogs.
    LandingSheet::Desk landingDesk() const;
    void followTableEditors(CanvasWidget& canvas, ProjectSession& session, const DeckTheme& theme);
    void followLook();
    void dropSplash();

    AppModel& m_app;
    QPointer<BuildController> m_builds;
    DesktopSettings& m_desktop;
    std::function<void()> m_openModelSettings;
    std::function<void()> m_showShortcuts;
    DeckTheme m_theme;
    // The table's backdrop, shown while no deck is open.
    CanvasBackground m_backdrop;
    Content m_content = Content::Backdrop;
    QUuid m_shownProject;
    const BuildState* m_buildState = nullptr;
    Favicons* m_favicons = nullptr; // one set of site icons for the program's views
    QPointer<SessionView> m_sessionView;
    QPointer<QWidget> m_problem;
    QPointer<SplashView> m_splash;
    RunTick* m_tick; // the one second hand of every build clock shown
    QPointer<BuildingPill> m_pill;
};

} // namespace qh
