/*
 * A QAbstractButton that draws itself through its TactileButtonStyle: press and release drive the
 * press spring, the hover fade feeds state(), and paintEvent hands that state and the box to the
 * style. The box is inset by the shadow margins, so sizeHint grows the style's size by them.
 */
#include "Composer/TactileButton.h"

#include "Design/Paint/SmoothRect.h"

#include <QEvent>
#include <QPainter>

#include <cmath>

namespace qh {

TactileButton::TactileButton(const QString& label, const TactileButtonStyle& style, QWidget* parent)
    : QAbstractButton(parent)
    , m_label(label)
    , m_style(style)
    , m_press(this, pressSpring())
    , m_hover(this)
{
    setAccessibleName(label);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    // The press runs on the spring toward 1 and back to 0 instead of jumping between states.
    connect(this, &QAbstractButton::pressed, this, [this] { m_press.animateTo(1); });
    connect(this, &QAbstractButton::released, this, [this] { m_press.animateTo(0); });
}

void TactileButton::setLabel(const QString& label)
{
    if (label == m_label)
        return;
    m_label = label;
    setAccessibleName(label);
    updateGeometry();
    update();
}

TactileButtonStyle::State TactileButton::state() const
{
    // A disabled button reports no hover while the pointer rests on it, so it never lifts.
    const qreal hover = isEnabled() ? m_hover.amount() : 0.0;
    return { m_press.value(), hover, isEnabled() };
}

QRectF TactileButton::boxRect() const
{
    const QMarginsF margins = TactileButtonStyle::shadowMargins();
    return QRectF(QPointF(margins.left(), margins.top()), m_style.sizeFor(m_label));
}

QSize TactileButton::sizeHint() const
{
    const QSizeF size = m_style.sizeFor(m_label).grownBy(TactileButtonStyle::shadowMargins());
    // Rounded up so the fractional box and its shadow fit in whole pixels.
    return { int(std::ceil(size.width())), int(std::ceil(size.height())) };
}

void TactileButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    m_style.paint(painter, boxRect(), m_label, state());
}

void TactileButton::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange) {
        // Disabling drops the press at once, so a button disabled mid-press is not left sunk.
        if (!isEnabled())
            m_press.jumpTo(0);
        setCursor(isEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
        update();
    }
    QAbstractButton::changeEvent(event);
}

bool TactileButton::hitButton(const QPoint& pos) const
{
    const QRectF box = boxRect();
    // The capsule's radius is half the box height; the half-pixel shift tests the pixel's centre,
    // not its corner.
    return SmoothRect::path(box, box.height() / 2).contains(QPointF(pos) + QPointF(0.5, 0.5));
}

} // namespace qh
