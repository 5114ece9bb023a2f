/*
 * Draws a small copper label: a filled arch on the left and, after a gap, the text in capitals
 * with wide letter spacing. sizeHint() and paintEvent() measure the same upper-cased text with the
 * same font, and the theme chooses only the copper shade.
 */
#include "Controls/SoftKicker.h"

#include "Design/Brand/Brand.h"
#include "Design/Paint/ArchShape.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace qh {

SoftKicker::SoftKicker(const QString& text, const DeckTheme& theme, QWidget* parent)
    : QWidget(parent)
    , m_text(text)
    , m_theme(theme)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The accessible name keeps the text's own case; only the painted text is upper-cased.
    setAccessibleName(text);
}

void SoftKicker::setText(const QString& text)
{
    // Each call relays out and repaints, even for the same text.
    m_text = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

void SoftKicker::setTheme(const DeckTheme& theme)
{
    m_theme = theme;
    update();
}

QString SoftKicker::displayText() const
{
    // QString's case mapping is Unicode's own, not the locale's: "i" becomes "I" under a
    // Turkish locale too.
    return m_text.toUpper();
}

QColor SoftKicker::color() const
{
    return m_theme.isDark ? Brand::copperHi : Brand::copperDeep;
}

QFont SoftKicker::font()
{
    QFont font = Brand::text(10.5, FontWeight::Bold, false);
    // Adds 1.5 points between letters, which the metrics below include.
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
    return font;
}

QSize SoftKicker::sizeHint() const
{
    const QFontMetricsF metrics(font());
    // Measures the upper-cased text, because capitals are wider than the given text.
    const qreal width = m_look.arch.width() + m_look.spacing + metrics.horizontalAdvance(displayText());
    return { int(std::ceil(width)), int(std::ceil(std::max<qreal>(m_look.arch.height(), metrics.height()))) };
}

void SoftKicker::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor copper = color();
    // The arch sits at the left edge, centred vertically.
    const QRectF arch(0, (height() - m_look.arch.height()) / 2, m_look.arch.width(), m_look.arch.height());
    painter.fillPath(ArchShape::path(arch), copper);
    const QFont f = font();
    const QFontMetricsF metrics(f);
    painter.setFont(f);
    painter.setPen(copper);
    // The text starts after the arch and the gap, with its baseline placed so the line box is
    // centred vertically.
    painter.drawText(
        QPointF(m_look.arch.width() + m_look.spacing, (height() - metrics.height()) / 2 + metrics.ascent()),
        displayText());
}

} // namespace qh
