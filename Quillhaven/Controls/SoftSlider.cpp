/*
 * Implements a horizontal value slider drawn as a groove, a copper fill up to the value and a
 * cream knob. Pointer presses and drags map an x position to a value through valueAt. They go
 * through adjust, which emits valueChanged, while setValue only shows a value and informs
 * accessibility. stepped and spokenValue serve the accessible interface installed for this class.
 * Positions and values use the same mapping: the knob's centre runs from thumb/2 to width −
 * thumb/2.
 */
#include "Controls/SoftSlider.h"

#include "Controls/AccessibleFactory.h"
#include "Controls/CreamKnob.h"
#include "Controls/Groove.h"
#include "Controls/PaperLayers.h"
#include "Controls/SoftSliderAccessible.h"
#include "Design/Brand/Brand.h"
#include "Design/Paint/PaintLayer.h"
#include "Design/Paint/SmoothRect.h"

#include <QAccessible>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace qh {

namespace {

// The thumb's shadow falls 1.2 down with a blur of 1.8; the slider keeps room for it.
constexpr qreal thumbShadowRoom = 3;

} // namespace

SoftSlider::SoftSlider(
    double value, double lower, double upper, const DeckTheme& theme, int width, QWidget* parent)
    : QWidget(parent)
    , m_value(value)
    , m_lower(lower)
    , m_upper(upper)
    , m_theme(theme)
    , m_width(width)
{
    // Registers SoftSliderAccessible as the accessible interface for SoftSlider widgets.
    AccessibleFactory::install<SoftSlider, SoftSliderAccessible>();
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SoftSlider::setValue(double value)
{
    // An unchanged value causes no repaint and no accessibility notice.
    if (value == m_value)
        return;
    m_value = value;
    update();
    // Assistive technology is told the new value on every change, whether it came from code or the
    // pointer.
    QAccessibleValueChangeEvent changed(this, value);
    QAccessible::updateAccessibility(&changed);
}

void SoftSlider::setTheme(const DeckTheme& theme)
{
    if (theme == m_theme)
        return;
    m_theme = theme;
    update();
}

void SoftSlider::adjust(double value)
{
    if (value == m_value)
        return;
    // valueChanged is emitted here and not in setValue, so a value set from code is never reported
    // back.
    setValue(value);
    Q_EMIT valueChanged(value);
}

double SoftSlider::valueAt(qreal x) const
{
    // The knob's centre can travel between thumb/2 and width − thumb/2. A press at thumb/2 gives
    // the lower bound, and one halfway between the two gives the midpoint of the range.
    double t = (x - thumb / 2) / (width() - thumb);
    // Not at least 0 takes in a NaN as well as a negative number.
    t = t >= 0 ? std::min(t, 1.0) : 0.0;
    const double v = m_lower + (m_upper - m_lower) * t;
    return std::min(std::max(v, m_lower), m_upper);
}

double SoftSlider::stepped(int steps) const
{
    // One step is a twentieth of the range. For example, on 0 to 1 a step adds 0.05 and the result
    // is clamped to the bounds.
    const double v = m_value + steps * (m_upper - m_lower) / 20;
    return std::min(std::max(v, m_lower), m_upper);
}

QString SoftSlider::spokenValue() const
{
    // Always two decimals: 0.5 is spoken as "0.50".
    return QString::asprintf("%.2f", m_value);
}

QRectF SoftSlider::boxRect() const
{
    return QRectF(0, (height() - boxHeight) / 2, width(), boxHeight);
}

QSize SoftSlider::sizeHint() const
{
    // The slider reserves 3 points above and below the box for the thumb's shadow.
    return { m_width, int(boxHeight + 2 * thumbShadowRoom) };
}

void SoftSlider::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        // Other buttons are ignored so the event can reach the parent.
        event->ignore();
        return;
    }
    // A press jumps the value straight to the spot under the pointer.
    adjust(valueAt(event->position().x()));
}

void SoftSlider::mouseMoveEvent(QMouseEvent* event)
{
    // Moves count only while the left button is held.
    if (event->buttons() & Qt::LeftButton)
        adjust(valueAt(event->position().x()));
}

void SoftSlider::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    PaintLayer::drawControl(painter, *this, [this](QPainter& p) { paintSlider(p); });
}

void SoftSlider::paintSlider(QPainter& painter) const
{
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = boxRect();
    const qreal middle = box.center().y();
    const QRectF track(box.left(), middle - trackHeight / 2, box.width(), trackHeight);
    Groove(m_theme, 3).paint(painter, track);

    // Where the value stands in the range; a value from outside the range is drawn at
    // the nearer end.
    double f = (m_value - m_lower) / (m_upper - m_lower);
    f = f >= 0 ? std::min(f, 1.0) : 0.0;
    // The fill is never narrower than the track is tall, so at the lower bound it still shows as a
    // round cap.
    const QRectF fill(track.left(), track.top(), std::max(f * box.width(), trackHeight), trackHeight);
    painter.fillPath(
        SmoothRect::path(fill, trackHeight / 2), PaperLayers::topDown(fill, Brand::copperHi, Brand::copper));

    // The knob moves over width − thumb, so at f = 0 its left edge meets the box's left, and at f
    // = 1 its right edge meets the box's right.
    const QRectF knob(box.left() + (box.width() - thumb) * f, middle - thumb / 2, thumb, thumb);
    CreamKnob { 0.14, 0.25, 1.8 }.paint(painter, knob);
}

} // namespace qh
