#pragma once

#include "Design/Theme/DeckTheme.h"
#include "Dock/DockServices.h"
#include "Dock/DockTip.h"
#include "Support/SessionClock.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <map>
#include <memory>
#include <optional>

class QVariantAnimation;

namespace qh {

class BuildQuestions;

class ContextStrip;
class ControlDock;
class CurrentPathTrail;
class DockTipView;
class FadeSlide;
class Preferences;
class ProjectSession;

// The bottom band over an open deck's canvas, from the bottom edge up: the control dock,
// one slot shared by the hovered control's tip and the context strip, and the path
// trail of the focused card. The band shows only while nothing covers the table; it
// stops taking the pointer at once and fades out over 0.25 s. The layer owns the tip
// state the dock's controls write: a new tip shows at once, and a cleared one goes 0.15 s
// later unless a control set another meanwhile, so sliding from one control to the next
// swaps the tip without a gap; the tip and the strip fade as they take turns in the
// slot. The layer fills the window and takes the pointer only where the band draws.
// What lies under it draws the band's shadows and, while the band fades out, its last
// picture: the band itself is gone from the pointer and the mask at once.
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
    // The build side's questions, whose cards the band gives way to; none without one.
    void setBuildQuestions(const BuildQuestions* questions);

    // ---- Decisions

    // `questions` are the build side's: its consent and path cards cover the table while
    // they ask about this deck.
    static Facts factsOf(const ProjectSession& session, const BuildQuestions* questions = nullptr);
    // The first thing that covers the table; None when the band shows.
    static Cover cover(const Facts& facts);
    static bool visible(const Facts& facts) { return cover(facts) == Cover::None; }
    static bool showsStrip(bool tipShown, bool showHints, qsizetype selected);

    // ---- State

    bool isBandVisible() const { return m_visible; }
    double bandOpacity() const;
    const std::optional<DockTip>& tip() const { return m_tip; }
    const std::optional<DockTip>& shownTip() const { return m_shownTip; }
    // The dock controls write the tip through this.
    void setTip(std::optional<DockTip> tip);
    DockTip::Binding tipBinding();

    ControlDock* dock() const { return m_dock; }
    ContextStrip* strip() const { return m_strip; }
    DockTipView* tipView() const { return m_tipView; }
    CurrentPathTrail* trail() const { return m_trail; }
    // The part of the layer that is drawn and takes the pointer: the dock, the strip,
    // the tip and the trail.
    QRegion band() const;

    // A shadow the band casts on the table, in the theme's shadow colour at `opacity`
    // (the band's and the strip's fades included).
    struct Shadow {
        QRectF rect;
        qreal radius;
        qreal opacity;
        qreal blur;
        qreal drop;

        bool operator==(const Shadow&) const = default;
    };
    QList<Shadow> shadows() const;
    // The band as it was when it began to fade out, and where it lay; drawn at
    // bandOpacity() by the layer under the chrome until the fade ends.
    struct Ghost {
        QImage image;
        QPoint at;
        QList<Shadow> shadows;
    };
    const std::optional<Ghost>& ghost() const { return m_ghost; }
    // How far the tip and the strip are in the shared slot, 0 to 1.
    qreal tipPresence() const { return m_tipShow; }
    qreal stripPresence() const { return m_stripShow; }

    static constexpr std::chrono::milliseconds tipGrace { 150 };
    static constexpr int fadeMilliseconds = 250;
    static constexpr int bottomPadding = 16;
    static constexpr int spacing = 10;
    static constexpr int slotMilliseconds = 150;
    // How far the strip sinks as it fades out.
    static constexpr int stripDrop = 6;

Q_SIGNALS:
    // The band's region, its shadows or its fade changed.
    void bandChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    void refreshSoon();
    void relayout();
    // Tells the camera how far up the band reaches, the trail counted.
    void reportReach(int slotBottom, int slotTop);
    void setShownTip(std::optional<DockTip> tip);
    void fadeTo(double opacity);
    void keepGhost();
    void setSlot(bool tip, bool strip, bool animate);
    void applySlot();

    QPointer<ProjectSession> m_session;
    QPointer<const BuildQuestions> m_questions;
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
    FadeSlide* m_fade = nullptr;
    std::optional<Ghost> m_ghost;
    // The shared slot: where the tip and the strip are, where they go, where they began.
    qreal m_tipShow = 0;
    qreal m_stripShow = 0;
    bool m_tipWanted = false;
    bool m_stripWanted = false;
    qreal m_tipFrom = 0;
    qreal m_stripFrom = 0;
    bool m_tipChanged = false;
    bool m_refreshPending = false;
    QVariantAnimation* m_slotFade = nullptr;
    bool m_masked = false;
    QRegion m_lastBand;
    QList<Shadow> m_lastShadows;
};

} // namespace qh
