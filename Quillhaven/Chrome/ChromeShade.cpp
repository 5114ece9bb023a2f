#include "Chrome/ChromeShade.h"

#include "Chrome/ChromeLayer.h"
#include "Design/SmoothRect.h"
#include "Design/SoftShadow.h"
#include "Dock/DockLayer.h"
#include "Session/ProjectSession.h"

#include <QPainter>

namespace qh {

namespace {

// A one-pixel-wide strip of the table colour fading from `from` to `to` opacity.
QImage shadeStrip(const QColor& canvas, int height, qreal from, qreal to)
{
    QImage strip(1, height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < height; ++y) {
        QColor c = canvas;
        c.setAlphaF(from + (to - from) * (y + 0.5) / height);
        strip.setPixelColor(0, y, c);
    }
    return strip;
}

} // namespace

ChromeShade::ChromeShade(ProjectSession& session, ChromeLayer& layer, const DeckTheme& theme, QWidget* parent)
    : QWidget(parent)
    , m_session(&session)
    , m_layer(&layer)
    , m_theme(theme)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    makeStrips();
    const auto repaint = [this] { update(); };
    connect(&session.panels(), &PanelState::deckOpenChanged, this, repaint);
    connect(&session, &ProjectSession::projectChanged, this, repaint);
    connect(&layer, &ChromeLayer::partsMoved, this, repaint);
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
    m_wideTop = QImage();
    m_wideBottom = QImage();
}

qreal ChromeShade::topOpacity() const
{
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
    // each frame.
    const qreal ratio = devicePixelRatioF();
    if (m_wideTop.width() != qRound(width() * ratio) || m_wideTop.devicePixelRatio() != ratio) {
        const auto widen = [&](const QImage& strip, int height) {
            QImage wide = strip.scaled(qRound(width() * ratio), qRound(height * ratio));
            wide.setDevicePixelRatio(ratio);
            return wide;
        };
        m_wideTop = widen(m_top, topHeight);
        m_wideBottom = widen(m_bottom, bottomHeight);
    }
    if (const qreal top = topOpacity(); top > 0) {
        painter.setOpacity(top);
        painter.drawImage(QPoint(0, 0), m_wideTop);
    }
    if (const qreal bottom = bottomOpacity(); bottom > 0) {
        painter.setOpacity(bottom);
        painter.drawImage(QPoint(0, height() - bottomHeight), m_wideBottom);
    }
    painter.setOpacity(1);
    if (!m_layer)
        return;
    for (const ChromeLayer::RaisedPart& part : m_layer->raisedParts()) {
        QColor shadow = m_theme.shadow;
        shadow.setAlphaF(std::clamp(shadow.alphaF() * part.opacity, 0.0, 1.0));
        SoftShadow::paint(
            painter, SmoothRect::path(part.rect, part.radius), shadow, part.blur, QPointF(0, part.drop));
    }
    // The dock band fading out has left the chrome (and the pointer) at once; its last
    // picture fades here, where clicks pass to the table.
    const DockLayer* band = m_layer->dockLayer();
    if (band && band->ghost() && !band->isBandVisible()) {
        const QPoint at = band->geometry().topLeft() + band->ghost()->at;
        painter.setOpacity(band->bandOpacity());
        painter.drawImage(at, band->ghost()->image);
    }
}

} // namespace qh
