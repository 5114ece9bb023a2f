#include "Controls/SoftText.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace qh {

namespace {

// Lays the text out in lines of `width`, `spacing` apart, at most `maxLines` of them
// when that is above 0; returns the height taken.
qreal layOut(QTextLayout& layout, qreal width, qreal spacing, int maxLines = 0)
{
    QTextOption option(Qt::AlignLeft);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal y = 0;
    int count = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        if (maxLines > 0 && count == maxLines) {
            line.setNumColumns(0);
            break;
        }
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

void SoftText::setMaxLines(int lines)
{
    m_maxLines = std::max(0, lines);
    changed();
}

qreal SoftText::wrappedHeight(qreal width) const
{
    QTextLayout layout(m_text, font());
    return layOut(layout, width, m_spacing, m_maxLines);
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
    layOut(layout, width(), m_spacing, m_maxLines);
    const int shown = m_maxLines > 0 ? std::min(layout.lineCount(), m_maxLines) : layout.lineCount();
    for (int i = 0; i < shown; ++i) {
        const QTextLine line = layout.lineAt(i);
        const bool cut = i == shown - 1 && line.textStart() + line.textLength() < m_text.size();
        if (!cut || m_maxLines == 0) {
            line.draw(&painter, { 0, 0 });
            continue;
        }
        // The last line allowed takes the rest of the text, ended with an ellipsis.
        const QFontMetricsF metrics(font());
        QString rest = m_text.mid(line.textStart());
        rest.replace(QChar::LineSeparator, u' ').replace(u'\n', u' ');
        const QString elided = metrics.elidedText(rest + QStringLiteral(" …"), Qt::ElideRight, width());
        const QString ending
            = elided.endsWith(QStringLiteral(" …")) ? elided.chopped(2) + QStringLiteral("…") : elided;
        painter.drawText(QPointF(0, line.y() + metrics.ascent()), ending);
    }
}

} // namespace qh
