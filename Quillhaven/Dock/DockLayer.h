#pragma once

#include "Design/DeckTheme.h"
#include "Dock/DockServices.h"
#include "Dock/DockTip.h"
#include "Support/SessionClock.h"

#include <QPointer>
#include <QWidget>

#include <map>
#include <memory>
#include <optional>

class QGraphicsOpacityEffect;
class QVariantAnimation;

namespace qh {

class ContextStrip;
class ControlDock;
class CurrentPathTrail;
class DockTipView;
class Preferences;
class ProjectSession;

// The bottom band over an open deck's canvas, from the bottom edge up: the control dock,
// one slot shared by the hovered control's tip and the context strip, and the path
// trail of the focused card. The band shows only while nothing covers the table; it
// stops taking the pointer at once and fades out over 0.25 s. The layer owns the tip
// state the dock's controls write: a new tip shows at once, and a cleared one goes 0.15 s
// later unless a control set another meanwhile, so sliding from one control to the next
// swaps the tip without a gap. The layer fills the window and takes the pointer only
// where the band draws.
class DockLayer final : public QWidget {
    Q_OBJECT

public:
    // What may cover the table, in the order the band's rule asks.
    enum class Cover {
        None,
        Composer,
        Deck,
        Replay,
        OpenCard,
        OpenLanding,
        Landing,
        BuildConsent,
        BuildPathChoice,
        NoCards,
    };

    struct Facts {
        bool composerVisible = false;
        bool deckOpen = false;
        bool replaying = false;
        bool cardOpen = false;
        bool landingOpen = false;
        bool landing = false;
        bool buildConsent = false;
        bool buildPathChoice = false;
        bool hasCards = true;
    };

    DockLayer(ProjectSession& session, Preferences& prefs, const DeckTheme& theme, DockServices services,
        QWidget* parent = nullptr);
    ~DockLayer() override;

    void setTheme(const DeckTheme& theme);

    // ---- Decisions

    static Facts factsOf(const ProjectSession& session);
    // The first thing that covers the table; None when the band shows.
    static Cover cover(const Facts& facts);
    static bool visible(const Facts& facts) { return cover(facts) == Cover::None; }
    static bool showsStrip(bool tipShown, bool showHints, qsizetype selected);

    // ---- State

    bool isBandVisible() const { return m_visible; }
    double bandOpacity() const { return m_opacity; }
    const std::optional<DockTip>& tip() const { return m_tip; }
    const std::optional<DockTip>& shownTip() const { return m_shownTip; }
    // The dock controls write the tip through this.
    void setTip(std::optional<DockTip> tip);
    DockTip::Binding tipBinding();

    ControlDock* dock() const { return m_dock; }
    ContextStrip* strip() const { return m_strip; }
    DockTipView* tipView() const { return m_tipView; }
    CurrentPathTrail* trail() const { return m_trail; }
    // The part of the layer that takes the pointer.
    QRegion band() const;

    static constexpr std::chrono::milliseconds tipGrace { 150 };
    static constexpr int fadeMilliseconds = 250;
    static constexpr int bottomPadding = 16;
    static constexpr int spacing = 10;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    void relayout();
    void setShownTip(std::optional<DockTip> tip);
    void fadeTo(double opacity);

    QPointer<ProjectSession> m_session;
    Preferences& m_prefs;
    DeckTheme m_theme;
    ControlDock* m_dock = nullptr;
    ContextStrip* m_strip = nullptr;
    DockTipView* m_tipView = nullptr;
    CurrentPathTrail* m_trail = nullptr;
    std::optional<DockTip> m_tip;
    std::optional<DockTip> m_shownTip;
    // The clearing waits are never cancelled; each reads the tip when it runs.
    std::map<quint64, std::unique_ptr<SessionClock::Wait>> m_clears;
    quint64 m_nextClear = 0;
    bool m_visible = false;
    double m_opacity = 0;
    QGraphicsOpacityEffect* m_effect = nullptr;
    QVariantAnimation* m_fade = nullptr;
};

} // namespace qh
