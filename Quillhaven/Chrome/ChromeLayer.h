#pragma once

#include "Chrome/ChromeServices.h"
#include "Chrome/NoticeView.h"
#include "Chrome/SaveProblemBar.h"
#include "Controls/PaperPopover.h"
#include "Design/Motion/Spring.h"
#include "Design/Theme/DeckTheme.h"

#include <QPointer>
#include <QWidget>

class QLabel;

namespace qh {

class AppModel;
class CanvasLegend;
class ColumnMotion;
class ChromeButton;
class DealerChip;
class DockLayer;
class GroundRules;
class ProjectSession;
class ProjectsPopover;
class SearchControl;

// The controls over an open deck's table: the top bar (brand, the deck's name with the
// projects popover, the offline line, My Deck, search and look), the dock band along the
// bottom, and the centred column of the save problem and the notice. It fills the view
// but takes the pointer only on its visible parts (a mask redone as they move, show or
// hide), so a click between the controls reaches the table. The gradients and the
// shadows lie in ChromeShade, under it.
class ChromeLayer : public QWidget {
    Q_OBJECT

public:
    ChromeLayer(AppModel& app, ProjectSession& session, const DeckTheme& theme,
        const ChromeServices& services = {}, QWidget* parent = nullptr);

    void setTheme(const DeckTheme& theme);
    const DeckTheme& theme() const { return m_theme; }

    // The project button's title: "New project" while the composer shows on a deck
    // without cards, else the deck's name.
    static QString projectTitle(const ProjectSession& session);

    ChromeButton* projectButton() const { return m_projectButton; }
    ChromeButton* deckButton() const { return m_deckButton; }
    ChromeButton* searchButton() const { return m_searchButton; }
    ChromeButton* lookButton() const { return m_lookButton; }
    SearchControl* searchControl() const { return m_searchControl; }
    QLabel* offlineLine() const { return m_offline; }
    NoticeView* noticeView() const { return m_notice; }
    SaveProblemBar* saveProblemBar() const { return m_saveBar; }
    QWidget* dockBand() const { return m_dock; }
    // The band along the bottom when the dock maker made one.
    DockLayer* dockLayer() const;
    QWidget* bar() const { return m_bar; }
    ProjectsPopover* projectsPopover() const;
    // The ground rules at the popover's foot, while the deck has a starting thought.
    GroundRules* groundRules() const;
    bool showProjects() const { return m_projects != nullptr; }
    // The look popover while the session's flag asks for it.
    PaperPopover* lookPopover() const { return m_look; }
    PaperPopover* dealerPopover() const { return m_dealers; }
    DealerChip* dealerChip() const { return m_dealerChip; }
    void setShowProjects(bool shown);

    // A part that casts a shadow on the table: where, its corner, and its shadow.
    struct RaisedPart {
        QRectF rect;
        qreal radius;
        qreal opacity; // of the theme's shadow colour
        qreal blur;
        qreal drop;
    };
    // The notice, the legend and the dock band, for the shade to draw their shadows.
    QList<RaisedPart> raisedParts() const;
    CanvasLegend* legend() const { return m_legend; }

    // Where the project button starts across the bar, from the layer's left edge.
    static int projectButtonLeft();

    static constexpr int barHeight = 52;
    static constexpr int leading = 16;
    static constexpr int trailing = 16;
    static constexpr int columnTop = 58;
    static constexpr QPoint legendCorner { 16, 68 };
    static Spring columnSpring() { return Spring(0.35, 0.85); }
    // Whether the column's parts are on their way.
    bool columnMoving() const;

Q_SIGNALS:
    // A visible part moved, showed or hid: the shade redraws the shadows.
    void partsMoved();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildBar(const ChromeServices& services);
    void follow();
    void followNotice();
    void followLook();
    void followDealers();
    // Sets the column's targets: the save problem bar at the top, the notice under it.
    void placeColumn(bool animated);
    // Puts the column's parts where their motion stands now.
    void layoutColumn();
    // A part leaving the column takes no clicks; it slides up as it fades and is deleted
    // once out of sight.
    void sendAway(QWidget* part, bool animated);
    bool columnAnimates() const;
    void followSaveError();
    void updateMask();
    // Tells the session how far the canvas key reaches, so fitting keeps cards clear of it.
    void reportKey();
    void watch(QWidget* part);

    AppModel& m_app;
    QPointer<ProjectSession> m_session;
    DeckTheme m_theme;
    QWidget* m_bar = nullptr;
    QWidget* m_brand = nullptr;
    ChromeButton* m_projectButton = nullptr;
    QLabel* m_offline = nullptr;
    ChromeButton* m_deckButton = nullptr;
    ChromeButton* m_searchButton = nullptr;
    ChromeButton* m_lookButton = nullptr;
    SearchControl* m_searchControl = nullptr;
    QPointer<NoticeView> m_notice;
    QPointer<SaveProblemBar> m_saveBar;
    QPointer<QWidget> m_dock;
    CanvasLegend* m_legend = nullptr;
    QPointer<PaperPopover> m_projects;
    QPointer<PaperPopover> m_look;
    QPointer<PaperPopover> m_dealers;
    DealerChip* m_dealerChip = nullptr;
    ColumnMotion* m_column = nullptr;
    QList<QPointer<QWidget>> m_columnParts; // shown and leaving
};

} // namespace qh
