#pragma once

#include "Design/Theme/DeckTheme.h"
#include "Model/AgentKind.h"
#include "Model/Project.h"
#include "Session/HarnessPanel.h"
#include "Store/ProjectSummary.h"
#include "Support/SessionClock.h"

#include <QPointer>
#include <QSet>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QScrollArea;
class QVBoxLayout;

namespace qh {

class HarnessPage;
class HarnessSidebar;
class PanelCloseButton;
class OpenDeck;
class ProjectSession;
class SoftButton;
class SoftText;

// The thinking panel: a sheet over the deck, behind it a scrim that takes every click.
// A sidebar of pages, a header with the page's title, the busy line and the close
// button, the panel's error line and the page in a scrolling column. The sheet holds the
// keyboard while it shows: Tab stays inside and Escape closes it. Its state starts from
// the defaults each time the session view makes it, and is gone when it closes.
class HarnessSheet : public QWidget {
    Q_OBJECT

public:
    struct State {
        HarnessPanel page = HarnessPanel::Context;
        QString waypointName;
        QSet<QUuid> compareIDs;
        QString criteria
            = QStringLiteral("Cost to try\nTime to learn something useful\nRisk\nFit with our ground rules");
        QString goalInstruction;
        QString goalCriteria;
        int goalMinutes = 10;
        int goalSteps = 80;
        int goalAttempts = 2;
        QString goalCost;
        bool repair = false;
        std::optional<QUuid> memoryProjectID;
        std::optional<Project> memoryProject;
        QString memoryQuery;
        bool previewContext = false;
        QString revisionTitle;
        QString revisionBody;
        bool showRevision = false;
        std::optional<QUuid> inspectedCardID;
    };

    // The settings' build agent, asked when the goal page is built.
    using AgentSource = std::function<std::optional<AgentKind>()>;

    HarnessSheet(ProjectSession& session, HarnessPanel panel, const DeckTheme& theme,
        AgentSource settingsAgent = {}, QWidget* parent = nullptr);
    ~HarnessSheet() override;

    OpenDeck* session() const;
    const DeckTheme& theme() const { return m_theme; }
    State& state() { return m_state; }
    const State& state() const { return m_state; }

    // The card the pages work on: the inspected card while it is in the deck, else the
    // session's panel card.
    std::optional<Card> card() const;
    QList<ProjectSummary> otherProjects() const;
    QList<Card> memoryCards() const;
    // Loads the chosen other deck off the GUI thread; none chosen, none loaded.
    void loadMemory();

    // Shows a page; the error line goes.
    void setPage(HarnessPanel page);
    void closePanel();

    // Where the sheet stands in this widget, which covers the whole session view.
    QRect sheetRect() const;
    HarnessPage* page() const { return m_page; }
    HarnessSidebar* sidebar() const { return m_sidebar; }
    QString busyText() const;
    std::optional<AgentKind> settingsAgent() const
    {
        return m_settingsAgent ? m_settingsAgent() : std::nullopt;
    }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void buildPage();
    void refresh();
    void followBusy();
    void tick();

    QPointer<ProjectSession> m_session;
    DeckTheme m_theme;
    AgentSource m_settingsAgent;
    State m_state;
    QWidget* m_panel;
    HarnessSidebar* m_sidebar;
    SoftText* m_title;
    SoftText* m_projectName;
    SoftText* m_busy;
    SoftButton* m_cancel;
    PanelCloseButton* m_close;
    SoftText* m_error;
    QScrollArea* m_scroll;
    QVBoxLayout* m_pageColumn;
    HarnessPage* m_page = nullptr;
    std::unique_ptr<SessionClock::Wait> m_tick;
    bool m_refreshQueued = false;
};

} // namespace qh
