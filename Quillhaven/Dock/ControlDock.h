#pragma once

#include "Design/Paint/PaintCache.h"
#include "Design/Theme/DeckTheme.h"
#include "Dock/ControlDockStyle.h"
#include "Dock/DockServices.h"
#include "Dock/DockTip.h"
#include "Model/Project.h"
#include "Session/OpenDeckPointer.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QMenu;

namespace qh {

class DockButton;
class PaperPopover;
class Preferences;

// The rounded bar at the bottom of an open deck: zoom out, the zoom readout (actual
// size), zoom in, see everything; write an own card, deal another direction, add a
// source; make sense; and the "Thinking tools" menu. Each control writes its tip into
// the dock layer's tip state while hovered. The dock changes nothing itself: every
// control calls the session, the preferences or a service.
class ControlDock final : public QWidget {
    Q_OBJECT

public:
    ControlDock(OpenDeck& session, Preferences& prefs, const DeckTheme& theme, const ControlDockStyle& style,
        DockTip::Binding tip, DockServices services, QWidget* parent = nullptr);
    ~ControlDock() override;

    void setTheme(const DeckTheme& theme);
    // Reads the session again: the readout, make sense, deal another direction.
    void refresh();

    DockButton* button(const QString& tipTitle) const;
    DockButton* readout() const { return m_readout; }
    DockButton* toolsButton() const { return m_tools; }
    QMenu* toolsMenu() const { return m_menu; }
    bool buildOpen() const;
    // Refills the menu as it is about to show.
    void fillToolsMenu();
    void openBuild();

    // ---- Decisions

    // The camera's scale in percent, halves away from zero; none for a scale that is not
    // a finite number.
    static std::optional<qint64> readoutPercent(double scale);
    static QString readoutText(double scale);
    static QString readoutAccessibleName(double scale);
    // What "Make sense" works on: two or more selected cards, else the kept cards in kept
    // order.
    static QList<QUuid> makeSenseIDs(const QSet<QUuid>& selection, const QList<QUuid>& kept);
    static QString makeSenseHint(qsizetype selected, qsizetype kept);
    static QString makeSenseDetail(qsizetype selected, qsizetype kept);
    static bool makeSenseEnabled(const QList<QUuid>& ids, bool synthesizing);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    DockButton* addButton(const QString& icon, const DockTip& tip, std::function<void()> action);
    void addDivider();
    const QList<QUuid>& keptIDs();

    OpenDeckPointer m_session;
    Preferences& m_prefs;
    DeckTheme m_theme;
    ControlDockStyle m_style;
    DockTip::Binding m_tip;
    DockServices m_services;
    QList<DockButton*> m_buttons;
    QList<QWidget*> m_dividers;
    PaintCache m_plate;
    QList<QRect> m_plateDividers;
    DockButton* m_readout = nullptr;
    DockButton* m_another = nullptr;
    DockButton* m_makeSense = nullptr;
    DockButton* m_tools = nullptr;
    QMenu* m_menu = nullptr;
    QPointer<PaperPopover> m_build;
    // The kept cards and whether the deck has a root, found once per deck revision.
    qint64 m_keptRevision = -1;
    QList<QUuid> m_kept;
    bool m_hasRoot = false;
};

} // namespace qh
