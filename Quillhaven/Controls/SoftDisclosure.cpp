/*
 * Draws a checkable section title as a chevron followed by the text. The checked state from
 * QAbstractButton chooses the chevron's direction, and the focus chooses its colour.
 */
#include "Controls/SoftDisclosure.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace qh {

namespace {

// The text starts 16 points in; the chevron takes x 3 to 11.
constexpr qreal chevronRoom = 16;

} // namespace

SoftDisclosure::SoftDisclosure(
    const QString& title, const QFont& font, const DeckTheme& theme, QWidget* parent)
    : QAbstractButton(parent)
    , m_theme(theme)
{
    setText(title);
    setFont(font);
    setCheckable(true);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
}

void SoftDisclosure::setTheme(const DeckTheme& theme)
{
    m_theme = theme;
    update();
}

QSize SoftDisclosure::sizeHint() const
{
    const QFontMetricsF metrics(font());
    // Adds 2 points of width and 4 of height around the chevron and the title.
    return { int(std::ceil(chevronRoom + metrics.horizontalAdvance(text()) + 2)),
        int(std::ceil(metrics.height() + 4)) };
}

void SoftDisclosure::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal mid = height() / 2.0;
    QPainterPath chevron;
    // Open points down (8 wide, 4 high); closed points right (4 wide, 8 high), both centred on
    // mid.
    if (isChecked()) {
        chevron.moveTo(3, mid - 2);
        chevron.lineTo(7, mid + 2);
        chevron.lineTo(11, mid - 2);
    } else {
        chevron.moveTo(5, mid - 4);
        chevron.lineTo(9, mid);
        chevron.lineTo(5, mid + 4);
    }
    // Focus draws the chevron in ink instead of the muted colour.
    painter.setPen(
        QPen(hasFocus() ? m_theme.ink : m_theme.muted, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(chevron);
    const QFontMetricsF metrics(font());
    painter.setPen(m_theme.ink);
    painter.setFont(font());
    // The title is not elided; the fixed size policy keeps it at its full width.
    painter.drawText(QPointF(chevronRoom, (height() - metrics.height()) / 2 + metrics.ascent()), text());
}

} // namespace qh
