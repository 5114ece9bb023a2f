/*
 * Draws a checkable row: a box on the left and the label after it, in the theme's colours.
 * sizeHint() and boxRect() share the box size and gap in m_look, and paintEvent() places the label
 * right after the box. The checked state belongs to QAbstractButton, so any click on the row flips
 * it.
 */
#include "Controls/SoftCheck.h"

#include "Design/Brand/Brand.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace qh {

SoftCheck::SoftCheck(const QString& label, const QFont& font, const DeckTheme& theme, QWidget* parent)
    : QAbstractButton(parent)
    , m_theme(theme)
{
    setText(label);
    setFont(font);
    setCheckable(true);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
}

void SoftCheck::setTheme(const DeckTheme& theme)
{
    m_theme = theme;
    update();
}

QSize SoftCheck::sizeHint() const
{
    const QFontMetricsF metrics(font());
    // With a 50.3-point label: 15 + 8 + 51 + 2 = 76.
    const qreal width = m_look.box + m_look.gap + std::ceil(metrics.horizontalAdvance(text())) + 2;
    // At least 17 high, so the box with its 1-point inset fits even in a small font.
    return { int(std::ceil(width)), int(std::ceil(std::max(m_look.box + 2, metrics.height()))) };
}

QRectF SoftCheck::boxRect() const
{
    // Sits 1 point in from the left and is centred vertically.
    return QRectF(1, (height() - m_look.box) / 2, m_look.box, m_look.box);
}

void SoftCheck::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A disabled check paints everything, label included, at 40 % opacity.
    if (!isEnabled())
        painter.setOpacity(0.4);
    const QColor accent = m_theme.isDark ? Brand::copperHi : Brand::copperDeep;
    const QRectF box = boxRect();
    if (isChecked()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(accent);
        painter.drawRoundedRect(box, 4, 4);
        QPainterPath tick;
        // The tick's three points are fractions of the box, so it scales with the box size.
        tick.moveTo(box.left() + box.width() * 0.25, box.top() + box.height() * 0.52);
        tick.lineTo(box.left() + box.width() * 0.43, box.top() + box.height() * 0.7);
        tick.lineTo(box.left() + box.width() * 0.76, box.top() + box.height() * 0.3);
        painter.setPen(QPen(m_theme.card, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(tick);
    } else {
        // An unchecked box that holds the focus gets a thicker copper outline; a checked box shows
        // no focus.
        painter.setPen(QPen(hasFocus() ? accent : m_theme.rule, hasFocus() ? 1.5 : 1));
        painter.setBrush(m_theme.canvas);
        // Moved in by half a point so the 1-point stroke lands inside the box.
        painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    }
    const QFontMetricsF metrics(font());
    painter.setPen(m_theme.ink);
    painter.setFont(font());
    const qreal x = box.right() + m_look.gap;
    // The label's baseline is centred vertically, and the label is cut with an ellipsis to fit the
    // width left after the box.
    painter.drawText(QPointF(x, (height() - metrics.height()) / 2 + metrics.ascent()),
        metrics.elidedText(text(), Qt::ElideRight, width() - x));
}

} // namespace qh
