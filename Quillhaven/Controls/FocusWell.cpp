/*
 * Animates a well between its resting and focused looks with a QVariantAnimation whose value is
 * the progress from 0 to 1. setFocused starts the animation, and each step repaints the widget.
 * paint reads the progress to choose between a cached resting image and a blend of both looks.
 */
#include "Controls/FocusWell.h"

#include "Controls/SoftWell.h"
#include "Design/Paint/PaintLayer.h"

#include <QPainter>
#include <QWidget>

namespace qh {

FocusWell::FocusWell(QWidget* widget, qreal radius)
    : m_widget(widget)
    , m_radius(radius)
{
    // The ease-out curve of the interface: a cubic Bézier through (0.58, 1).
    QEasingCurve easeOut(QEasingCurve::BezierSpline);
    easeOut.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    m_fade.setEasingCurve(easeOut);
    m_fade.setDuration(duration);
    QObject::connect(&m_fade, &QVariantAnimation::valueChanged, m_widget, [this] { m_widget->update(); });
}

void FocusWell::setFocused(bool focused)
{
    if (focused == m_focused)
        return;
    // A change in the middle of a fade starts from where the look stands.
    const qreal from = progress();
    m_focused = focused;
    m_fade.stop();
    // Starting from the old progress rather than 0 or 1 keeps a reversed fade from jumping:
    // leaving focus at 0.4 fades from 0.4 back to 0.
    m_fade.setStartValue(from);
    m_fade.setEndValue(focused ? 1.0 : 0.0);
    m_fade.start();
    m_widget->update();
}

qreal FocusWell::progress() const
{
    // When the animation is stopped, the flag alone gives the end value, so a finished fade, or
    // one that never ran, reads 0 or 1.
    if (m_fade.state() != QAbstractAnimation::Running)
        return m_focused ? 1 : 0;
    return m_fade.currentValue().toReal();
}

void FocusWell::paint(QPainter& painter, const QRectF& well, const DeckTheme& theme) const
{
    const qreal t = progress();
    if (t <= 0 || t >= 1) {
        paintAtRest(painter, well, theme, t >= 1);
        return;
    }
    // Between the ends, both looks are painted and blended by t on every frame, with no caching.
    PaintLayer::drawBlend(
        painter, m_widget->size(), m_widget->devicePixelRatioF(), t,
        [&](QPainter& p) { SoftWell(theme, false, m_radius).paint(p, well); },
        [&](QPainter& p) { SoftWell(theme, true, m_radius).paint(p, well); });
}

void FocusWell::paintAtRest(QPainter& painter, const QRectF& well, const DeckTheme& theme, bool focused) const
{
    const qreal scale = m_widget->devicePixelRatioF();
    const QSize pixels = m_widget->size() * scale;
    if (m_kept.image.size() != pixels || m_kept.image.devicePixelRatio() != scale || m_kept.well != well
        || m_kept.focused != focused || m_kept.theme != theme) {
        m_kept = { PaintLayer::make(m_widget->size(), scale,
                       [&](QPainter& p) { SoftWell(theme, focused, m_radius).paint(p, well); }),
            well, theme, focused };
    }
    painter.drawImage(QPointF(), m_kept.image);
}

} // namespace qh
