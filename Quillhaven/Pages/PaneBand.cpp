/*
 * Base of the pane's bands: it keeps a fill colour with the opacity folded into its alpha, and a
 * scale; a scale change lays out its parts again and emits heightChanged so the pane places it
 * anew.
 */
#include "Pages/PaneBand.h"

#include <QPainter>

namespace qh {

PaneBand::PaneBand(const QColor& colour, qreal opacity, QWidget* parent)
    : QWidget(parent)
    , m_fill(colour)
{
    m_fill.setAlphaF(opacity);
}

void PaneBand::setScale(qreal scale)
{
    if (qFuzzyCompare(m_scale, scale))
        return;
    m_scale = scale;
    placeParts();
    Q_EMIT heightChanged();
    update();
}

void PaneBand::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeParts();
    update();
}

void PaneBand::paintFill(QPainter& painter) const
{
    painter.fillRect(rect(), m_fill);
}

} // namespace qh
