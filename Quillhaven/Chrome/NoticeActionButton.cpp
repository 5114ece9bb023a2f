/*
 * Draws the notice's action as an underlined semibold word in the theme's ink, sized to its text
 * plus `slack` on every side, with a faint rounded ring while it holds keyboard focus; setTheme
 * swaps the colours and repaints.
 */
#include "Chrome/NoticeActionButton.h"

#include "Design/Brand/Brand.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace qh {

NoticeActionButton::NoticeActionButton(const QString& title, const DeckTheme& theme, QWidget* parent)
    : QAbstractButton(parent)
    , m_theme(theme)
{
    setText(title);
    setAccessibleName(title);
    setFont(actionFont());
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
}

QFont NoticeActionButton::actionFont()
{
    QFont font = Brand::text(12.5, FontWeight::Semibold, false);
    font.setUnderline(true);
    return font;
}

void NoticeActionButton::setTheme(const DeckTheme& theme)
{
    m_theme = theme;
    update();
}

QSize NoticeActionButton::sizeHint() const
{
    const QFontMetricsF metrics(font());
    // Width and height are the measured word rounded up, plus slack on both sides: a word 40.3
    // wide gives 41 + 8 = 49.
    return { int(std::ceil(metrics.horizontalAdvance(text()))) + 2 * slack,
        int(std::ceil(metrics.height())) + 2 * slack };
}

void NoticeActionButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(font());
    painter.setPen(m_theme.ink);
    const QRectF word = QRectF(rect()).adjusted(slack, slack, -slack, -slack);
    // One pixel of extra room on the right, for a word whose advance is fractional.
    painter.drawText(word.adjusted(0, 0, 1, 0), Qt::AlignLeft | Qt::AlignVCenter, text());
    if (hasFocus()) {
        // The keyboard's place: a thin ring around the word.
        QColor ring = m_theme.ink;
        ring.setAlphaF(0.55);
        painter.setPen(QPen(ring, 1.2));
        painter.setBrush(Qt::NoBrush);
        // Inset by half the pen width, so the 1.2 ring's outer edge lands on the widget's edge.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.6, 0.6, -0.6, -0.6), 3, 3);
    }
}

} // namespace qh
