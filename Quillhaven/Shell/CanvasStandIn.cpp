/*
 * Paints an open deck as the canvas colour with each visible card as a plain rounded rectangle. It
 * repaints on every project or camera change and tells the session its size on each resize. The
 * session is held by QPointer, so once the session is gone only the table colour is drawn.
 */
#include "Shell/CanvasStandIn.h"

#include "Session/ProjectSession.h"

#include <QPainter>
#include <QPainterPath>

namespace qh {

CanvasStandIn::CanvasStandIn(ProjectSession& session, const DeckTheme& theme, QWidget* parent)
    : QWidget(parent)
    , m_session(&session)
    , m_theme(theme)
{
    // paintEvent fills the whole rect first, so Qt need not clear the background.
    setAttribute(Qt::WA_OpaquePaintEvent);
    for (auto signal : { &ProjectSession::projectChanged, &ProjectSession::cameraChanged })
        connect(&session, signal, this, qOverload<>(&QWidget::update));
}

void CanvasStandIn::setTheme(const DeckTheme& theme)
{
    m_theme = theme;
    update();
}

void CanvasStandIn::resizeEvent(QResizeEvent*)
{
    if (m_session)
        m_session->setViewport(size());
}

void CanvasStandIn::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_theme.canvas);
    if (!m_session)
        return;
    painter.setRenderHint(QPainter::Antialiasing);
    const double scale = m_session->camera().scale;
    const QRectF visible = m_session->visibleWorldRect();
    for (const Card& card : m_session->project().cards) {
        // Cards outside the world rect the camera shows are skipped.
        if (!visible.intersects(card.frame()))
            continue;
        // The top-left corner is mapped through the camera and the size is scaled. For example, a
        // 200×120 card at scale 0.5 covers 100×60 on screen, and its corner radius is halved too.
        const QRectF onScreen(m_session->screenPoint(card.frame().topLeft()), card.frame().size() * scale);
        QPainterPath paper;
        paper.addRoundedRect(onScreen, m_theme.radius * scale, m_theme.radius * scale);
        painter.fillPath(paper, m_theme.card);
        painter.strokePath(paper, QPen(m_theme.cardStroke, 0.8));
    }
}

} // namespace qh
