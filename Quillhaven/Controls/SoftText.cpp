#include "Controls/SoftText.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace qh {

namespace {

// Lays the text out in lines of `width`, `spacing` apart; returns the height taken.
qreal layOut(QTextLayout& layout, qreal width, qreal spacing)
{
    QTextOption option(Qt::AlignLeft);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal y = 0;
    int count = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition({ 0, y });
        y += line.height() + spacing;
        ++count;
    }
    layout.endLayout();
    return count ? y - spacing : 0;
}

} // namespace

SoftText::SoftText(const QString& text, const QFont& font, const QColor& color, Lines lines, QWidget* parent)
    : QWidget(parent)
    , m_text(text)
    , m_color(color)
    , m_lines(lines)
{
    QWidget::setFont(font);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    if (lines == Lines::Wrap)
        policy.setHeightForWidth(true);
    else
        policy.setHorizontalPolicy(QSizePolicy::Preferred);
    setSizePolicy(policy);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SoftText::changed()
{
    updateGeometry();
    update();
}

void SoftText::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    changed();
}

void SoftText::setFont(const QFont& font)
{
    QWidget::setFont(font);
    changed();
}

void SoftText::setColor(const QColor& color)
{
    m_color = color;
    update();
}

void SoftText::setLineSpacing(qreal spacing)
{
    m_spacing = spacing;
    changed();
}

qreal SoftText::wrappedHeight(qreal width) const
{
    QTextLayout layout(m_text, font());
    return layOut(layout, width, m_spacing);
}

int SoftText::heightForWidth(int width) const
{
    if (m_lines == Lines::One)
        return int(std::ceil(QFontMetricsF(font()).height()));
    return int(std::ceil(std::max(wrappedHeight(width), QFontMetricsF(font()).height())));
}

qreal SoftText::firstBaseline() const
{
    return QFontMetricsF(font()).ascent();
}

QSize SoftText::sizeHint() const
{
    const QFontMetricsF metrics(font());
    const int width = int(std::ceil(metrics.horizontalAdvance(m_text)));
    if (m_lines == Lines::One)
        return { width, int(std::ceil(metrics.height())) };
    // Unwrapped at its natural width, up to a readable measure.
    const int natural = std::min(width, 420);
    return { natural, heightForWidth(natural) };
}

QSize SoftText::minimumSizeHint() const
{
    const QFontMetricsF metrics(font());
    if (m_lines == Lines::One)
        return { int(std::ceil(metrics.horizontalAdvance(QStringLiteral("…")))),
            int(std::ceil(metrics.height())) };
    return { int(std::ceil(metrics.averageCharWidth() * 6)), int(std::ceil(metrics.height())) };
}

void SoftText::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(m_color);
    painter.setFont(font());
    if (m_lines == Lines::One) {
        const QFontMetricsF metrics(font());
        const QString shown = metrics.elidedText(m_text, Qt::ElideRight, width());
        painter.drawText(QPointF(0, (height() - metrics.height()) / 2 + metrics.ascent()), shown);
        return;
    }
    QTextLayout layout(m_text, font());
    layOut(layout, width(), m_spacing);
    layout.draw(&painter, { 0, 0 });
}

} // namespace qh
