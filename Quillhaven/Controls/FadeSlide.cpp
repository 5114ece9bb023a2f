/*
 * Drives one widget's opacity and offset through a QVariantAnimation. fadeTo animates from the
 * current opacity, and jumpTo sets it at once. Both pass through apply, which clamps the value,
 * paints it and moves the widget from its rest rectangle by the slide scaled by how far out it is.
 * When a fade ends or a jump lands at 0, settle carries out the WhenOut choice. The current
 * opacity is the state every call starts from.
 */
#include "Controls/FadeSlide.h"

#include <QGraphicsOpacityEffect>
#include <QSignalBlocker>
#include <QVariantAnimation>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace qh {

FadeSlide::FadeSlide(QWidget* target, qreal opacity)
    : QObject(target)
    , m_widget(target)
    , m_fade(new QVariantAnimation(this))
    , m_opacity(std::clamp<qreal>(opacity, 0, 1))
    , m_goal(m_opacity)
{
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        apply(value.toDouble());
        Q_EMIT stepped(m_opacity);
    });
    connect(m_fade, &QVariantAnimation::finished, this, [this] {
        settle();
        Q_EMIT finished();
    });
    apply(m_opacity);
}

void FadeSlide::paintAt(QWidget* widget, qreal opacity)
{
    if (!widget)
        return;
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect());
    // At 1 the effect is removed, so nothing stands between the widget and the screen. Below 1,
    // one QGraphicsOpacityEffect is made once and then reused.
    if (opacity >= 1) {
        if (effect)
            widget->setGraphicsEffect(nullptr);
        return;
    }
    if (!effect) {
        effect = new QGraphicsOpacityEffect(widget);
        widget->setGraphicsEffect(effect);
    }
    effect->setOpacity(std::max<qreal>(0, opacity));
}

void FadeSlide::setDuration(int milliseconds)
{
    m_fade->setDuration(milliseconds);
}

void FadeSlide::setEasing(const QEasingCurve& easing)
{
    m_fade->setEasingCurve(easing);
}

void FadeSlide::setSlide(const QPointF& offsetWhenOut)
{
    m_slide = offsetWhenOut;
    apply(m_opacity);
}

void FadeSlide::place(const QRect& rest)
{
    m_rest = rest;
    apply(m_opacity);
}

bool FadeSlide::isFading() const
{
    return m_fade->state() == QAbstractAnimation::Running;
}

void FadeSlide::fadeTo(qreal opacity)
{
    m_fade->stop();
    m_goal = std::clamp<qreal>(opacity, 0, 1);
    // The effect goes on before a hidden widget shows, so it never flashes whole.
    apply(m_opacity);
    if (m_widget && m_goal > 0 && m_whenOut == WhenOut::Hide)
        m_widget->show();
    {
        // Qt reports a value for the new ends at the old run's time as they are set: a
        // frame from neither fade. Only the new run's frames are painted.
        const QSignalBlocker quiet(m_fade);
        m_fade->setStartValue(m_opacity);
        m_fade->setEndValue(m_goal);
    }
    m_fade->start();
}

void FadeSlide::jumpTo(qreal opacity)
{
    m_fade->stop();
    m_goal = std::clamp<qreal>(opacity, 0, 1);
    apply(m_goal);
    if (m_widget && m_goal > 0 && m_whenOut == WhenOut::Hide)
        m_widget->show();
    settle();
}

void FadeSlide::apply(qreal opacity)
{
    m_opacity = std::clamp<qreal>(opacity, 0, 1);
    if (!m_widget)
        return;
    paintAt(m_widget, m_opacity);
    if (m_rest) {
        // The offset is the slide scaled by 1 − opacity. With a slide of (0, 12), opacity 0.25
        // puts the widget 9 below its rest, and opacity 1 puts it at rest.
        const QPointF off = m_slide * (1 - m_opacity);
        m_widget->setGeometry(m_rest->translated(int(std::lround(off.x())), int(std::lround(off.y()))));
    }
}

void FadeSlide::settle()
{
    // Only a widget standing at 0 changes here; any visible opacity leaves it as it is.
    if (!m_widget || m_opacity > 0)
        return;
    switch (m_whenOut) {
    case WhenOut::Keep:
        break;
    case WhenOut::Hide:
        m_widget->hide();
        break;
    case WhenOut::Straight:
        m_widget->setGraphicsEffect(nullptr);
        break;
    }
}

} // namespace qh
