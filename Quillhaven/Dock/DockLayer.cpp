#include "Dock/DockLayer.h"

#include "App/Preferences.h"
#include "Design/SmoothRect.h"
#include "Design/SoftShadow.h"
#include "Dock/ContextStrip.h"
#include "Dock/ControlDock.h"
#include "Dock/CurrentPathTrail.h"
#include "Dock/DockTipView.h"
#include "Session/ProjectSession.h"

#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QVariantAnimation>

namespace qh {

DockLayer::DockLayer(ProjectSession& session, Preferences& prefs, const DeckTheme& theme,
    DockServices services, QWidget* parent)
    : QWidget(parent)
    , m_session(&session)
    , m_prefs(prefs)
    , m_theme(theme)
{
    setAttribute(Qt::WA_TranslucentBackground);
    m_dock = new ControlDock(session, prefs, theme, tipBinding(), services, this);
    m_strip = new ContextStrip(session, theme, services, this);
    m_trail = new CurrentPathTrail(session, {}, theme, this);
    m_tipView = new DockTipView({}, theme, this);
    m_tipView->hide();
    m_fade = new QVariantAnimation(this);
    m_fade->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_opacity = value.toDouble();
        if (m_effect)
            m_effect->setOpacity(m_opacity);
    });
    connect(m_fade, &QVariantAnimation::finished, this, [this] {
        // Whole or gone: the band paints straight again.
        setGraphicsEffect(nullptr);
        m_effect = nullptr;
        refresh();
    });

    const auto watch
        = [this](const auto* sender, auto signal) { connect(sender, signal, this, &DockLayer::refresh); };
    watch(&session, &ProjectSession::projectChanged);
    watch(&session.panels(), &PanelState::openCardIDChanged);
    watch(&session.panels(), &PanelState::openLandingIDChanged);
    watch(&session.panels(), &PanelState::landingChanged);
    watch(&session.panels(), &PanelState::deckOpenChanged);
    watch(&session.replay(), &ReplayState::visibleChanged);
    watch(&session.view(), &SessionViewState::selectionChanged);
    watch(&session.view(), &SessionViewState::focusIDChanged);
    watch(&session.view(), &SessionViewState::cameraChanged);
    watch(&session.dealing(), &DealingState::synthesizingChanged);
    watch(&prefs, &Preferences::showHintsChanged);

    m_visible = visible(factsOf(session));
    m_opacity = m_visible ? 1 : 0;
    refresh();
}

DockLayer::~DockLayer() = default;

void DockLayer::setTheme(const DeckTheme& theme)
{
    m_theme = theme;
    m_dock->setTheme(theme);
    m_strip->setTheme(theme);
    m_trail->setTheme(theme);
    update();
}

// ---- Decisions

DockLayer::Facts DockLayer::factsOf(const ProjectSession& session)
{
    Facts facts;
    facts.composerVisible = session.composerVisible();
    facts.deckOpen = session.panels().deckOpen();
    facts.replaying = session.replay().visible().has_value();
    facts.cardOpen = session.panels().openCardID().has_value();
    facts.landingOpen = session.panels().openLandingID().has_value();
    facts.landing = session.panels().landing();
    // The build consent and path choice questions come with Build mode's session side.
    facts.hasCards = !session.project().cards.isEmpty();
    return facts;
}

DockLayer::Cover DockLayer::cover(const Facts& facts)
{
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
    if (tipShown)
        return false;
    return showHints || selected >= 2;
}

// ---- Tips

DockTip::Binding DockLayer::tipBinding()
{
    const QPointer<DockLayer> self(this);
    return DockTip::Binding { [self]() -> std::optional<DockTip> {
                                 return self ? self->m_tip : std::nullopt;
                             },
        [self](std::optional<DockTip> tip) {
            if (self)
                self->setTip(std::move(tip));
        } };
}

void DockLayer::setTip(std::optional<DockTip> tip)
{
    if (tip == m_tip)
        return;
    m_tip = std::move(tip);
    if (m_tip) {
        setShownTip(m_tip);
        return;
    }
    if (!m_session)
        return;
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
    refresh();
}

// ---- The band

void DockLayer::refresh()
{
    if (!m_session)
        return;
    const ProjectSession& s = *m_session;
    const bool visibleNow = visible(factsOf(s));
    if (visibleNow != m_visible) {
        m_visible = visibleNow;
        fadeTo(visibleNow ? 1 : 0);
    }
    // A band fading out can no longer be clicked.
    setAttribute(Qt::WA_TransparentForMouseEvents, !m_visible);
    // Faded out, the band is not drawn at all.
    const bool drawn = m_visible || m_fade->state() == QAbstractAnimation::Running;
    m_dock->setVisible(drawn);
    if (drawn)
        m_dock->refresh();
    const bool strip
        = drawn && showsStrip(m_shownTip.has_value(), m_prefs.showHints(), s.view().selection().size());
    if (strip)
        m_strip->refresh();
    m_strip->setVisible(strip);
    if (m_shownTip)
        m_tipView->setTip(*m_shownTip);
    m_tipView->setVisible(drawn && m_shownTip.has_value());
    const auto focus = s.view().focusID();
    const bool trail = drawn && focus && s.project().cards.find(*focus);
    if (trail) {
        m_trail->setCurrent(*focus);
        m_trail->refresh();
    }
    m_trail->setVisible(trail);
    relayout();
}

void DockLayer::fadeTo(double opacity)
{
    m_fade->stop();
    if (!m_effect) {
        m_effect = new QGraphicsOpacityEffect(this);
        m_effect->setOpacity(m_opacity);
        setGraphicsEffect(m_effect);
    }
    if (m_session && m_session->reduceMotion()) {
        m_opacity = opacity;
        setGraphicsEffect(nullptr);
        m_effect = nullptr;
        return;
    }
    m_fade->setStartValue(m_opacity);
    m_fade->setEndValue(opacity);
    m_fade->setDuration(fadeMilliseconds);
    m_fade->start();
}

void DockLayer::relayout()
{
    const int w = width();
    const qreal room = std::max(0, w - 32);
    int bottom = height() - bottomPadding;
    const QSize dock = m_dock->sizeHint();
    m_dock->setGeometry(QRect(QPoint((w - dock.width()) / 2, bottom - dock.height()), dock));
    bottom = m_dock->geometry().top() - spacing;
    int slotTop = bottom;
    if (m_strip->isVisibleTo(this)) {
        m_strip->setAvailableWidth(w);
        const QSize size = m_strip->sizeHint();
        m_strip->setGeometry(QRect(QPoint((w - size.width()) / 2, bottom - size.height()), size));
        slotTop = std::min(slotTop, m_strip->geometry().top());
    }
    if (m_tipView->isVisibleTo(this)) {
        const QSize size = m_tipView->sizeHint();
        const int margin = DockTipView::shadowMargin;
        m_tipView->setGeometry(QRect(QPoint((w - size.width()) / 2, bottom - size.height() + margin), size));
        slotTop = std::min(slotTop, m_tipView->geometry().top() + margin);
    }
    if (m_trail->isVisibleTo(this)) {
        m_trail->setAvailableWidth(room);
        const QSize size = m_trail->sizeHint();
        const int top = (slotTop == bottom ? bottom : slotTop - spacing) - size.height();
        m_trail->setGeometry(QRect(QPoint((w - size.width()) / 2, top), size));
    }
    const QRegion region = band();
    // An empty mask would be no mask at all: the whole layer would take the pointer.
    setMask(region.isEmpty() ? QRegion(0, 0, 1, 1) : region);
    update();
}

QRegion DockLayer::band() const
{
    if (!m_dock->isVisibleTo(this))
        return QRegion();
    // Room for the shadows, which the layer paints under the dock and the strip.
    QRegion region(m_dock->geometry().adjusted(-12, -4, 12, 20));
    if (m_strip->isVisibleTo(this))
        region += m_strip->geometry().adjusted(-8, -4, 8, 12);
    if (m_trail->isVisibleTo(this))
        region += m_trail->geometry();
    return region;
}

void DockLayer::resizeEvent(QResizeEvent*)
{
    relayout();
}

void DockLayer::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF plate = QRectF(m_dock->geometry()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath shape = SmoothRect::path(plate, 16);
    QColor shadow = m_theme.shadow;
    shadow.setAlphaF(std::min(1.0, 0.1 * m_theme.shadowStrength));
    SoftShadow::paint(painter, shape, shadow, 1, QPointF(0, 1));
    shadow.setAlphaF(std::min(1.0, 0.14 * m_theme.shadowStrength));
    SoftShadow::paint(painter, shape, shadow, 18, QPointF(0, 10));
    if (m_strip->isVisibleTo(this)) {
        const QRectF capsule = QRectF(m_strip->geometry()).adjusted(0.5, 0.5, -0.5, -0.5);
        QColor soft = m_theme.shadow;
        soft.setAlphaF(std::min(1.0, 0.1 * m_theme.shadowStrength));
        SoftShadow::paint(painter, SmoothRect::path(capsule, capsule.height() / 2), soft, 10, QPointF(0, 4));
    }
}

} // namespace qh
