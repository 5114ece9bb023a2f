/*
 * Draws a clickable rounded chip for one stance, with padding, a filled smooth rectangle and
 * centred text. A PressSpring child follows the button's down state from the mouse handlers.
 * Painting scales and darkens the chip by the spring's amount, and a click runs the action handed
 * in by the creator.
 */
#include "OpenCard/StanceChip.h"

#include "Design/Brand/Brand.h"
#include "Design/Paint/SmoothRect.h"
#include "Faces/DoorPressStyle.h"
#include "OpenCard/PressSpring.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace qh {

namespace {
// Horizontal and vertical padding around the label, and the corner radius, in pixels.
constexpr qreal stanceChipPadX = 10;
constexpr qreal stanceChipPadY = 6;
constexpr qreal stanceChipRadius = 6;
} // namespace

StanceChip::StanceChip(const QString& label, const QString& hint, bool on, const DeckTheme& theme,
    std::function<void()> action, std::function<bool()> reduceMotion, QWidget* parent)
    : QAbstractButton(parent)
    , m_on(on)
    , m_theme(theme)
    , m_press(new PressSpring(this, std::move(reduceMotion)))
{
    setText(label);
    // Escaped so the hint shows as plain text even if Qt reads the tooltip as rich text.
    setToolTip(hint.toHtmlEscaped());
    setAccessibleName(label);
    setAccessibleDescription(on ? QStringLiteral("On") : QStringLiteral("Off"));
    setCursor(Qt::PointingHandCursor);
    // Takes keyboard focus by Tab only, so a mouse click does not move focus onto it.
    setFocusPolicy(Qt::TabFocus);
    // An empty action makes the click do nothing.
    connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
        if (action)
            action();
    });
}

QFont StanceChip::font() const
{
    // The on state is drawn semibold, so the size hint grows with it.
    return Brand::text(12, m_on ? FontWeight::Semibold : FontWeight::Regular, false);
}

QSize StanceChip::sizeHint() const
{
    const QFontMetricsF metrics(font());
    // The text's advance and line height plus padding on both sides, rounded up: a label 40 wide
    // and 15 high gives 60 by 27.
    return { int(std::ceil(metrics.horizontalAdvance(text()) + 2 * stanceChipPadX)),
        int(std::ceil(metrics.height() + 2 * stanceChipPadY)) };
}

void StanceChip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect());
    // Pressed: a little smaller about the leading edge, a touch darker.
    DoorPressStyle::transform(painter, box, m_press->amount());
    painter.fillPath(SmoothRect::path(box, stanceChipRadius), m_on ? m_theme.ink : m_theme.hover);
    painter.setFont(font());
    painter.setPen(m_on ? m_theme.card : m_theme.ink);
    painter.drawText(box, Qt::AlignCenter, text());
    DoorPressStyle::darken(painter, box, m_press->amount());
}

double StanceChip::pressed() const
{
    return m_press->amount();
}

void StanceChip::mousePressEvent(QMouseEvent* event)
{
    // The base handler runs first so isDown() already reflects the press.
    QAbstractButton::mousePressEvent(event);
    m_press->press(isDown());
}

void StanceChip::mouseMoveEvent(QMouseEvent* event)
{
    // The base handler clears or restores the down state as the pointer leaves or re-enters, and
    // the spring follows it.
    QAbstractButton::mouseMoveEvent(event);
    m_press->press(isDown());
}

void StanceChip::mouseReleaseEvent(QMouseEvent* event)
{
    // Read before the click's action runs: it may take the button away.
    m_press->press(false);
    QAbstractButton::mouseReleaseEvent(event);
}

} // namespace qh
