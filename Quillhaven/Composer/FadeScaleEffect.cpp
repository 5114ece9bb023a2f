/*
 * Implements the graphics effect behind live card entrances and exits: setLook stores an opacity
 * and scale and repaints only on change. draw either passes the source through untouched, draws
 * nothing, or paints the source pixmap faded and scaled about its centre.
 */
#include "Composer/FadeScaleEffect.h"

#include <QPainter>

namespace qh {

FadeScaleEffect::FadeScaleEffect(QObject* parent)
    : QGraphicsEffect(parent)
{
}

void FadeScaleEffect::setLook(qreal opacity, qreal scale)
{
    // An unchanged look skips the repaint request.
    if (opacity == m_opacity && scale == m_scale)
        return;
    m_opacity = opacity;
    m_scale = scale;
    update();
}

void FadeScaleEffect::draw(QPainter* painter)
{
    // At full opacity and scale there is no pixmap round trip.
    if (m_opacity >= 1 && m_scale == 1) {
        drawSource(painter);
        return;
    }
    // A fully transparent look draws nothing.
    if (m_opacity <= 0)
        return;
    QPoint offset;
    const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
    const QPointF centre = sourceBoundingRect(Qt::LogicalCoordinates).center();
    painter->save();
    painter->setOpacity(painter->opacity() * m_opacity);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    // Translating to the centre, scaling, then translating back scales the pixmap about the
    // source's centre rather than its top-left.
    painter->translate(centre);
    painter->scale(m_scale, m_scale);
    painter->translate(-centre);
    painter->drawPixmap(offset, pixmap);
    painter->restore();
}

} // namespace qh
