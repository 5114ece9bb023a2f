/*
 * Builds and drives the dock band: the control dock, a slot shared by the tip view and the context
 * strip, and the focused card's path trail. Session, panel, replay, dealing, preference and
 * build-question signals lead to refresh. refresh decides through factsOf and cover whether the
 * band shows, fades it, chooses what fills the slot and ends in relayout. relayout stacks the
 * children from the bottom up, reports the band's reach to the navigator, and resets the mask and
 * emits bandChanged only when the region or shadows change. Tips arrive through tipBinding into
 * setTip, and keepGhost captures the band's last picture when it hides.
 */
#include "Dock/DockLayer.h"

#include "App/Preferences.h"
#include "BuildSide/BuildQuestions.h"
#include "Controls/FadeSlide.h"
#include "Dock/ContextStrip.h"
#include "Dock/ControlDock.h"
#include "Dock/CurrentPathTrail.h"
#include "Dock/DockTipView.h"
#include "Session/ProjectSession.h"
#include "Session/SessionNavigator.h"

#include <QTimer>
#include <QVariantAnimation>

#include <cmath>

namespace qh {

DockLayer::DockLayer(ProjectSession& session, Preferences& prefs, const DeckTheme& theme,
    DockServices services, QWidget* parent)
    : QWidget(parent)
    , m_session(&session)
    , m_prefs(prefs)
    , m_theme(theme)
{
    setAttribute(Qt::WA_TranslucentBackground);
    // The dock gets tipBinding(), so its controls write the hovered tip into this layer's m_tip.
    m_dock = new ControlDock(session, prefs, theme, ControlDockStyle(), tipBinding(), services, this);
    m_strip = new ContextStrip(session, theme, services, this);
    m_trail = new CurrentPathTrail(session, {}, theme, PathTrailStyle(), this);
    m_tipView = new DockTipView({}, theme, DockTipStyle(), this);
    // The slot starts empty; the first refresh fills it.
    m_strip->hide();
    m_tipView->hide();
    m_fade = new FadeSlide(this);
    m_fade->setEasing(QEasingCurve::OutCubic);
    m_fade->setDuration(fadeMilliseconds);
    // Gone, the band draws nothing of its own: it paints straight again.
    m_fade->setWhenOut(FadeSlide::WhenOut::Straight);
    connect(m_fade, &FadeSlide::stepped, this, &DockLayer::bandChanged);
    // Once a fade ends, the ghost is dropped, so shadows() stops returning its shadows and refresh
    // brings the children up to date.
    connect(m_fade, &FadeSlide::finished, this, [this] {
        m_ghost.reset();
        refresh();
    });
    m_slotFade = new QVariantAnimation(this);
    m_slotFade->setEasingCurve(QEasingCurve::OutCubic);
    m_slotFade->setStartValue(0.0);
    m_slotFade->setEndValue(1.0);
    m_slotFade->setDuration(slotMilliseconds);
    connect(m_slotFade, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        const qreal t = value.toDouble();
        // Each part moves from where it began toward its goal. Example: the tip begins at 0.4 and
        // is no longer wanted; at t = 0.5 it shows 0.4 + (0 - 0.4) × 0.5 = 0.2.
        m_tipShow = m_tipFrom + ((m_tipWanted ? 1 : 0) - m_tipFrom) * t;
        m_stripShow = m_stripFrom + ((m_stripWanted ? 1 : 0) - m_stripFrom) * t;
        applySlot();
        relayout();
    });

    // Connects any sender's signal straight to refresh.
    const auto watch
        = [this](const auto* sender, auto signal) { connect(sender, signal, this, &DockLayer::refresh); };
    watch(&session, &ProjectSession::projectChanged);
    watch(&session.panels(), &PanelState::openCardIDChanged);
    watch(&session.panels(), &PanelState::openLandingIDChanged);
    watch(&session.panels(), &PanelState::landingChanged);
    watch(&session.panels(), &PanelState::deckOpenChanged);
    watch(&session.replay(), &ReplayState::visibleChanged);
    // A focus move changes the selection and then the focus: the band looks once, when
    // the event loop comes round, rather than once for each.
    connect(&session.view(), &SessionViewState::selectionChanged, this, &DockLayer::refreshSoon);
    connect(&session.view(), &SessionViewState::focusIDChanged, this, &DockLayer::refreshSoon);
    // The camera moves only the zoom readout.
    connect(&session.view(), &SessionViewState::cameraChanged, this, [this] {
        if (m_visible)
            m_dock->refresh();
    });
    watch(&session.dealing(), &DealingState::synthesizingChanged);
    watch(&prefs, &Preferences::showHintsChanged);

    // Visibility is settled before the first refresh, so that refresh sees no change and starts no
    // fade.
    m_visible = visible(factsOf(session, m_questions));
    m_fade->jumpTo(m_visible ? 1 : 0);
    refresh();
}

DockLayer::~DockLayer() = default;

double DockLayer::bandOpacity() const
{
    return m_fade->opacity();
}

void DockLayer::setTheme(const DeckTheme& theme)
{
    m_theme = theme;
    m_dock->setTheme(theme);
    m_strip->setTheme(theme);
    m_trail->setTheme(theme);
    m_tipView->update();
    Q_EMIT bandChanged();
}

// ---- Decisions

DockLayer::Facts DockLayer::factsOf(const ProjectSession& session, const BuildQuestions* questions)
{
    Facts facts;
    facts.composerVisible = session.composerVisible();
    facts.deckOpen = session.panels().deckOpen();
    facts.replaying = session.replay().visible().has_value();
    facts.cardOpen = session.panels().openCardID().has_value();
    facts.landingOpen = session.panels().openLandingID().has_value();
    facts.landing = session.panels().landing();
    // Without build questions, both build facts stay false.
    if (questions) {
        facts.buildConsent = questions->consentFor(session.project().id) != nullptr;
        facts.buildPathChoice = questions->pathChoiceFor(session.project().id) != nullptr;
    }
    facts.hasCards = !session.project().cards.isEmpty();
    return facts;
}

DockLayer::Cover DockLayer::cover(const Facts& facts)
{
    // The first true fact wins. Example: a visible composer with the deck open gives Composer.
    // Default Facts (hasCards true) give None.
    if (facts.composerVisible)
        return Cover::Composer;
    if (facts.deckOpen)
        return Cover::Deck;
    if (facts.replaying)
        return Cover::Replay;
    if (facts.cardOpen)
        return Cover::OpenCard;
    if (facts.landingOpen)
        return Cover::OpenLanding;
    if (facts.landing)
        return Cover::Landing;
    if (facts.buildConsent)
        return Cover::BuildConsent;
    if (facts.buildPathChoice)
        return Cover::BuildPathChoice;
    if (!facts.hasCards)
        return Cover::NoCards;
    return Cover::None;
}

bool DockLayer::showsStrip(bool tipShown, bool showHints, qsizetype selected)
{
    // The tip takes the slot before the strip. Otherwise the strip shows with hints on or at least
    // two selected items; with hints off and one selected, it stays hidden.
    if (tipShown)
        return false;
    return showHints || selected >= 2;
}

// ---- Tips

DockTip::Binding DockLayer::tipBinding()
{
    // Through a QPointer, the binding reads no tip and writes nothing once the layer is gone.
    const QPointer<DockLayer> self(this);
    return DockTip::Binding { [self]() -> std::optional<DockTip> {
                                 return self ? self->m_tip : std::nullopt;
                             },
        [self](std::optional<DockTip> tip) {
            if (self)
                self->setTip(std::move(tip));
        } };
}

void DockLayer::setBuildQuestions(const BuildQuestions* questions)
{
    // Drops every connection the old questions made to this layer before taking new ones.
    if (m_questions)
        disconnect(m_questions, nullptr, this, nullptr);
    m_questions = questions;
    if (questions) {
        connect(questions, &BuildQuestions::consentChanged, this, &DockLayer::refresh);
        connect(questions, &BuildQuestions::pathChoiceChanged, this, &DockLayer::refresh);
    }
    refresh();
}

void DockLayer::setTip(std::optional<DockTip> tip)
{
    // Writing the same tip again does nothing, so no clearing wait is scheduled for it.
    if (tip == m_tip)
        return;
    m_tip = std::move(tip);
    if (m_tip) {
        setShownTip(m_tip);
        return;
    }
    // Without a session there is no clock, so the shown tip stays as it is.
    if (!m_session)
        return;
    // Example: A's tip is cleared at 0 ms and B's is set at 50 ms, so B's shows at once. The wait
    // for A runs at 150 ms, finds a tip set, and only removes itself.
    const quint64 key = m_nextClear++;
    m_clears[key] = m_session->clock().after(tipGrace, [this, key] {
        if (!m_tip)
            setShownTip(std::nullopt);
        m_clears.erase(key);
    });
}

void DockLayer::setShownTip(std::optional<DockTip> tip)
{
    if (tip == m_shownTip)
        return;
    m_shownTip = std::move(tip);
    // Only a change of the shown tip fades the slot; the strip coming with a selection
    // or the hints setting shows at once.
    m_tipChanged = true;
    refresh();
    m_tipChanged = false;
}

// ---- The band

void DockLayer::refreshSoon()
{
    // Any number of calls before the event loop runs lead to one refresh.
    if (m_refreshPending)
        return;
    m_refreshPending = true;
    QTimer::singleShot(0, this, &DockLayer::refresh);
}

void DockLayer::refresh()
{
    // Cleared first, so a direct refresh also satisfies a queued one.
    m_refreshPending = false;
    if (!m_session)
        return;
    const ProjectSession& s = *m_session;
    const bool visibleNow = visible(factsOf(s, m_questions));
    if (visibleNow != m_visible) {
        // The ghost must be taken while m_visible is still true, because band() and shadows()
        // return nothing once it is false.
        if (visibleNow)
            m_ghost.reset();
        else
            keepGhost();
        m_visible = visibleNow;
        fadeTo(visibleNow ? 1 : 0);
    }
    // A band fading out can no longer be clicked: it leaves the mask at once, and the
    // layer under the chrome draws its last picture while it fades.
    setAttribute(Qt::WA_TransparentForMouseEvents, !m_visible);
    const bool drawn = m_visible;
    if (drawn != m_dock->isVisibleTo(this))
        m_dock->setVisible(drawn);
    if (drawn)
        m_dock->refresh();
    const bool strip
        = drawn && showsStrip(m_shownTip.has_value(), m_prefs.showHints(), s.view().selection().size());
    if (strip)
        m_strip->refresh();
    if (m_shownTip)
        m_tipView->setTip(*m_shownTip);
    // The slot animates only for a change of the shown tip, on a drawn band, with motion allowed
    // and the layer on screen.
    setSlot(
        drawn && m_shownTip.has_value(), strip, m_tipChanged && drawn && !s.reduceMotion() && isVisible());
    const auto focus = s.view().focusID();
    // The trail shows only when the focus names a card still in the project.
    const bool trail = drawn && focus && s.project().cards.find(*focus);
    if (trail) {
        m_trail->setCurrent(*focus);
        m_trail->refresh();
    }
    if (trail != m_trail->isVisibleTo(this))
        m_trail->setVisible(trail);
    relayout();
}

void DockLayer::setSlot(bool tip, bool strip, bool animate)
{
    // Unchanged goals leave any running fade alone.
    if (tip == m_tipWanted && strip == m_stripWanted)
        return;
    m_tipWanted = tip;
    m_stripWanted = strip;
    m_slotFade->stop();
    if (!animate) {
        m_tipShow = tip ? 1 : 0;
        m_stripShow = strip ? 1 : 0;
        applySlot();
        return;
    }
    // An interrupted fade starts again from the current presence, not from 0 or 1.
    m_tipFrom = m_tipShow;
    m_stripFrom = m_stripShow;
    applySlot();
    m_slotFade->start();
}

void DockLayer::applySlot()
{
    // A part fading out stays until it is gone.
    const bool tip = m_tipWanted || m_tipShow > 0;
    const bool strip = m_stripWanted || m_stripShow > 0;
    if (tip != m_tipView->isVisibleTo(this))
        m_tipView->setVisible(tip);
    if (strip != m_strip->isVisibleTo(this))
        m_strip->setVisible(strip);
    // Each part is painted at its own presence, so the tip and the strip fade on their own.
    FadeSlide::paintAt(m_tipView, m_tipShow);
    FadeSlide::paintAt(m_strip, m_stripShow);
}

void DockLayer::keepGhost()
{
    m_ghost.reset();
    // No ghost while the layer is hidden or motion is reduced; fadeTo then jumps anyway.
    if (!isVisible() || (m_session && m_session->reduceMotion()))
        return;
    // The band is clipped to the layer, and an empty box leaves no ghost.
    const QRect box = band().boundingRect() & rect();
    if (box.isEmpty())
        return;
    const qreal ratio = devicePixelRatioF();
    Ghost ghost;
    // The image is sized in device pixels: a 200 × 60 box at ratio 2 gives 400 × 120.
    ghost.image = QImage(box.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    ghost.image.setDevicePixelRatio(ratio);
    ghost.image.fill(Qt::transparent);
    // Only the band's box is rendered, with the children, into the image's origin.
    render(&ghost.image, QPoint(), QRegion(box), QWidget::DrawChildren);
    ghost.at = box.topLeft();
    ghost.shadows = shadows();
    m_ghost = std::move(ghost);
}

void DockLayer::fadeTo(double opacity)
{
    // Reduced motion jumps straight to the end and drops any ghost.
    if (m_session && m_session->reduceMotion()) {
        m_fade->jumpTo(opacity);
        m_ghost.reset();
        return;
    }
    m_fade->fadeTo(opacity);
}

void DockLayer::relayout()
{
    const int w = width();
    // Example: a layer 20 wide gives room 0, never a negative width.
    const qreal room = std::max(0, w - 32);
    int bottom = height() - bottomPadding;
    const QSize dock = m_dock->sizeHint();
    // The dock is centred horizontally, with its bottom 16 points above the layer's bottom.
    m_dock->setGeometry(QRect(QPoint((w - dock.width()) / 2, bottom - dock.height()), dock));
    // The slot's bottom sits 10 points above the dock.
    bottom = m_dock->geometry().top() - spacing;
    int slotTop = bottom;
    if (m_strip->isVisibleTo(this)) {
        // Only a wanted strip takes the new width, so a strip fading out keeps its size.
        if (m_stripWanted)
            m_strip->setAvailableWidth(w);
        const QSize size = m_strip->sizeHint();
        // Fading in it rises from 6 points lower; fading out it sinks as far.
        const int sunk = int(std::lround(stripDrop * (1 - m_stripShow)));
        m_strip->setGeometry(QRect(QPoint((w - size.width()) / 2, bottom - size.height() + sunk), size));
        // slotTop uses the unsunk top, so the trail does not bob with the strip.
        slotTop = std::min(slotTop, m_strip->geometry().top() - sunk);
    }
    if (m_tipView->isVisibleTo(this)) {
        const QSize size = m_tipView->sizeHint();
        const int margin = DockTipView::shadowMargin;
        // The tip view is lowered by its shadow margin, and its top is counted that margin lower,
        // so the shadow is left out of the slot's height.
        m_tipView->setGeometry(QRect(QPoint((w - size.width()) / 2, bottom - size.height() + margin), size));
        slotTop = std::min(slotTop, m_tipView->geometry().top() + margin);
    }
    if (m_trail->isVisibleTo(this)) {
        m_trail->setAvailableWidth(room);
        const QSize size = m_trail->sizeHint();
        // With an empty slot the trail sits right above its bottom; otherwise 10 points above the
        // slot's top.
        const int top = (slotTop == bottom ? bottom : slotTop - spacing) - size.height();
        m_trail->setGeometry(QRect(QPoint((w - size.width()) / 2, top), size));
    }
    reportReach(bottom, slotTop);
    const QRegion region = band();
    const QList<Shadow> cast = shadows();
    // An unchanged region and shadows mean no new mask and no signal.
    if (m_masked && region == m_lastBand && cast == m_lastShadows)
        return;
    m_masked = true;
    m_lastBand = region;
    m_lastShadows = cast;
    // An empty mask would be no mask at all: the whole layer would take the pointer.
    setMask(region.isEmpty() ? QRegion(-1, -1, 1, 1) : region);
    Q_EMIT bandChanged();
}

void DockLayer::reportReach(int slotBottom, int slotTop)
{
    // Without a session or a height there is nothing to report.
    if (!m_session || height() <= 0)
        return;
    // The trail comes and goes with the focus, and a card the camera brings into view as
    // it is dealt is focused a moment later: it counts whether or not it shows now.
    const int trailTop = (slotTop == slotBottom ? slotBottom : slotTop - spacing) - m_trail->rowHeight();
    // The higher of the computed top and the trail's actual top counts.
    const int top = m_trail->isVisibleTo(this) ? std::min(trailTop, m_trail->geometry().top()) : trailTop;
    // Example: height 800 and top 700 reserve 100 points at the bottom.
    m_session->navigator().reserveBottom(height() - top);
}

QRegion DockLayer::band() const
{
    // A hidden band has an empty region, which relayout turns into a one-pixel mask outside the
    // layer.
    if (!m_visible || !m_dock->isVisibleTo(this))
        return QRegion();
    QRegion region(m_dock->geometry());
    if (m_strip->isVisibleTo(this))
        region += m_strip->geometry();
    // The mask clips what the layer draws too: a tip left out of it would never show.
    if (m_tipView->isVisibleTo(this))
        region += m_tipView->geometry();
    if (m_trail->isVisibleTo(this))
        region += m_trail->geometry();
    return region;
}

QList<DockLayer::Shadow> DockLayer::shadows() const
{
    QList<Shadow> list;
    // While hidden, only the ghost's shadows are returned, dimmed by the current fade.
    if (!m_visible || !m_dock->isVisibleTo(this)) {
        if (m_ghost) {
            for (Shadow shadow : m_ghost->shadows) {
                shadow.opacity *= m_fade->opacity();
                list << shadow;
            }
        }
        return list;
    }
    // The theme's strength is scaled by the band's fade.
    const qreal strength = m_theme.shadowStrength * m_fade->opacity();
    // Inset by half a point on each side.
    const QRectF plate = QRectF(m_dock->geometry()).adjusted(0.5, 0.5, -0.5, -0.5);
    // The plate casts two shadows of radius 16: a close one (opacity 0.1, blur 1, drop 1) and a
    // wide one (opacity 0.14, blur 18, drop 10).
    list << Shadow { plate, 16, 0.1 * strength, 1, 1 } << Shadow { plate, 16, 0.14 * strength, 18, 10 };
    if (m_strip->isVisibleTo(this) && m_stripShow > 0) {
        const QRectF capsule = QRectF(m_strip->geometry()).adjusted(0.5, 0.5, -0.5, -0.5);
        // The strip's capsule shadow is scaled by the strip's own presence.
        list << Shadow { capsule, capsule.height() / 2, 0.1 * strength * m_stripShow, 10, 4 };
    }
    return list;
}

void DockLayer::resizeEvent(QResizeEvent*)
{
    relayout();
}

} // namespace qh
