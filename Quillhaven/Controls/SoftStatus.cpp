/*
 * Draws a coloured dot in front of a SoftText label. The layout's left margin leaves the dot's
 * width plus the gap free, and paintEvent draws the dot in that space, measured from where the
 * layout placed the label. setOk only repaints; text and theme changes go to the label.
 */
#include "Controls/SoftStatus.h"

#include "Controls/SoftText.h"
#include "Design/Brand/Brand.h"

#include <QHBoxLayout>
#include <QPainter>

namespace qh {

SoftStatus::SoftStatus(bool ok, const QString& text, const DeckTheme& theme, QWidget* parent)
    : QWidget(parent)
    , m_ok(ok)
    , m_theme(theme)
    , m_text(new SoftText(text, Brand::text(12, FontWeight::Medium, false), theme.body))
{
    auto* layout = new QHBoxLayout(this);
    // 7 for the dot plus 7 for the gap gives a 14-point left margin, truncated to whole pixels.
    layout->setContentsMargins(int(m_look.dot + m_look.spacing), 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_text);
}

void SoftStatus::setOk(bool ok)
{
    m_ok = ok;
    update();
}

void SoftStatus::setText(const QString& text)
{
    m_text->setText(text);
}

void SoftStatus::setTheme(const DeckTheme& theme)
{
    m_theme = theme;
    m_text->setColor(theme.body);
    update();
}

QColor SoftStatus::dotColor() const
{
    // Only m_ok picks the colour; the theme never tints the dot.
    return m_ok ? good : Brand::copper;
}

QRectF SoftStatus::dotRect() const
{
    // The baseline comes from the label's actual geometry, so the dot follows the text wherever
    // the layout moves it. With the label's top at 0 and an ascent of 10, the dot's rect starts at
    // y = 10 − 7 − 1 = 2.
    const qreal baseline = m_text->geometry().top() + m_text->firstBaseline();
    return { 0, baseline - m_look.dot - 1, m_look.dot, m_look.dot };
}

void SoftStatus::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(dotColor());
    painter.drawEllipse(dotRect());
}

} // namespace qh
