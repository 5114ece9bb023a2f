/*
 * Paints what lies under the chrome and ignores the pointer: two table-colour washes, the shadows
 * of the layer's raised parts, and the dock band's fading ghost. Each wash starts as a
 * one-pixel-wide strip built per theme and is scaled to the view's width only when that width or
 * the pixel ratio changes. A change to whether the deck is open, or a project change, calls
 * followGradients, which sets targets from topOpacity and bottomOpacity and either jumps there or
 * runs a QVariantAnimation whose values feed m_paintedTop and m_paintedBottom. The layer's
 * partsMoved signal only triggers a repaint, since the shadows are read from raisedParts at paint
 * time.
 */
#include "Chrome/ChromeShade.h"

#include "Chrome/ChromeLayer.h"
#include "Design/Paint/SmoothRect.h"
#include "Design/Paint/SoftShadow.h"
#include "Dock/DockLayer.h"
#include "Session/OpenDeck.h"
#include "Session/PanelState.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace qh {

namespace {

// A one-pixel-wide strip of the table colour fading from `from` to `to` opacity.
QImage shadeStrip(const QColor& canvas, int height, qreal from, qreal to)
{
    QImage strip(1, height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < height; ++y) {
        QColor c = canvas;
        // Each row takes the alpha at its centre, so neither end reaches `from` or `to` exactly:
        // with height 64 going from 0.85 to 0, row 0 gets about 0.843 and row 63 about 0.007.
        c.setAlphaF(from + (to - from) * (y + 0.5) / height);
        strip.setPixelColor(0, y, c);
    }
    return strip;
}

} // namespace

ChromeShade::ChromeShade(OpenDeck& session, ChromeLayer& layer, const DeckTheme& theme, QWidget* parent)
    : QWidget(parent)
    , m_session(&session)
    , m_layer(&layer)
    , m_theme(theme)
{
    // Clicks and hovers pass through to the table underneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    makeStrips();
    for (auto* animation : { &m_topFade, &m_bottomFade })
        connect(animation, &QVariantAnimation::valueChanged, this, [this] { update(); });
    connect(&m_topFade, &QVariantAnimation::valueChanged, this,
        [this](const QVariant& now) { m_paintedTop = now.toReal(); });
    connect(&m_bottomFade, &QVariantAnimation::valueChanged, this,
        [this](const QVariant& now) { m_paintedBottom = now.toReal(); });
    connect(&session.panels(), &PanelState::deckOpenChanged, this, &ChromeShade::followGradients);
    session.onProjectChanged(this, [this](Motion motion) { followGradients(motion); });
    connect(&layer, &ChromeLayer::partsMoved, this, [this] { update(); });
    // The first paint starts at the target opacities, with no fade.
    m_paintedTop = topOpacity();
    m_paintedBottom = bottomOpacity();
}

void ChromeShade::followGradients(const Motion& motion)
{
    fade(m_topFade, m_paintedTop, topOpacity(), motion);
    fade(m_bottomFade, m_paintedBottom, bottomOpacity(), motion);
    update();
}

void ChromeShade::fade(QVariantAnimation& animation, qreal& painted, qreal target, const Motion& motion)
{
    const bool moving = animation.state() == QAbstractAnimation::Running;
    // A fade already running toward the same target is left alone, so repeated signals don't
    // restart it from the current value.
    if (moving && animation.endValue().toReal() == target)
        return;
    animation.stop();
    // A fade needs an animated motion, a live session, reduce motion off and a visible widget; in
    // any other case, or when there is nothing to change, the opacity jumps straight to the
    // target.
    const bool animated = motion.isAnimated() && m_session && !m_session->reduceMotion() && isVisible();
    if (!animated || painted == target) {
        painted = target;
        return;
    }
    // The ease-out of the change that asked, whatever its curve, over its time.
    animation.setStartValue(painted);
    animation.setEndValue(target);
    // The duration is motion.response in seconds, with a floor of 50 ms: a response of 0.3 gives
    // 300 ms, and 0.02 gives 50 ms.
    animation.setDuration(int(std::lround(std::max(0.05, motion.response) * 1000)));
    animation.setEasingCurve(QEasingCurve::OutQuad);
    animation.start();
}

void ChromeShade::setTheme(const DeckTheme& theme)
{
    m_theme = theme;
    makeStrips();
    update();
}

void ChromeShade::makeStrips()
{
    m_top = shadeStrip(m_theme.canvas, topHeight, 0.85, 0);
    m_bottom = shadeStrip(m_theme.canvas, bottomHeight, 0, 0.7);
    // Clearing the wide copies makes the next paint rescale them from the new strips.
    m_wideTop = QImage();
    m_wideBottom = QImage();
}

qreal ChromeShade::topOpacity() const
{
    // Hidden while My Deck is open; if the session is gone the wash shows.
    return m_session && m_session->panels().deckOpen() ? 0 : 1;
}

qreal ChromeShade::bottomOpacity() const
{
    if (!m_session)
        return 1;
    return m_session->panels().deckOpen() || m_session->composerVisible() ? 0 : 1;
}

void ChromeShade::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The washes stretched across the view once per width, then laid down unscaled at
    // each frame, at the opacity their fades have reached.
    const qreal ratio = devicePixelRatioF();
    // For example, at width 800 and ratio 2 the top strip becomes 1600 by 128 device pixels, then
    // draws at 800 by 64 logical pixels.
    if (m_wideTop.width() != qRound(width() * ratio) || m_wideTop.devicePixelRatio() != ratio) {
        const auto widen = [&](const QImage& strip, int height) {
            QImage wide = strip.scaled(qRound(width() * ratio), qRound(height * ratio));
            wide.setDevicePixelRatio(ratio);
            return wide;
        };
        m_wideTop = widen(m_top, topHeight);
        m_wideBottom = widen(m_bottom, bottomHeight);
    }
    if (m_paintedTop > 0) {
        painter.setOpacity(m_paintedTop);
        painter.drawImage(QPoint(0, 0), m_wideTop);
    }
    if (m_paintedBottom > 0) {
        painter.setOpacity(m_paintedBottom);
        // The bottom wash is anchored to the bottom edge, bottomHeight pixels high.
        painter.drawImage(QPoint(0, height() - bottomHeight), m_wideBottom);
    }
    painter.setOpacity(1);
    if (!m_layer)
        return;
    for (const ChromeLayer::RaisedPart& part : m_layer->raisedParts()) {
        QColor shadow = m_theme.shadow;
        // Each part scales the theme's shadow alpha by its own opacity, clamped to 0..1.
        shadow.setAlphaF(std::clamp(shadow.alphaF() * part.opacity, 0.0, 1.0));
        SoftShadow::paint(
            painter, SmoothRect::path(part.rect, part.radius), shadow, part.blur, QPointF(0, part.drop));
    }
    // The dock band fading out has left the chrome (and the pointer) at once; its last
    // picture fades here, where clicks pass to the table.
    const DockLayer* band = m_layer->dockLayer();
    // The ghost is drawn only once the band itself is no longer visible, offset from the band's
    // top-left by the ghost's own position.
    if (band && band->ghost() && !band->isBandVisible()) {
        const QPoint at = band->geometry().topLeft() + band->ghost()->at;
        painter.setOpacity(band->bandOpacity());
        painter.drawImage(at, band->ghost()->image);
    }
}

} // namespace qh
