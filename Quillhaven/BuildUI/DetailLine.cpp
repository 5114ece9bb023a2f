/*
 * Paints one detail line: a mark (a dot or a build symbol) level with the first text line, then
 * the text wrapped to the remaining width. Plain text goes through QPainter's word wrap. After
 * setInlineMarkdown, the text is parsed once into m_shown (the delimiters removed) and m_formats
 * (ranges over m_shown), and each measure or paint lays them out again with QTextLayout. textRect
 * is the single source of the text's place and height, so heightForWidth, sizeHint and paintEvent
 * agree.
 */
#include "BuildUI/DetailLine.h"

#include "Design/Theme/InstalledFaces.h"
#include "Faces/BuildSymbol.h"
#include "Markdown/MarkdownInline.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextOption>

#include <cmath>

namespace qh {

namespace {
// Points between the mark and the text.
constexpr qreal lineMarkGap = 8;
}

DetailLine::DetailLine(const QString& mark, const QColor& markColor, const QString& text, const QFont& font,
    const QColor& color, QWidget* parent)
    : QWidget(parent)
    , m_mark(mark)
    , m_markColor(markColor)
    , m_text(text)
    , m_font(font)
    , m_color(color)
{
    // Height-for-width lets a layout give the line the height its wrapped text needs at the width
    // it gets.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // The accessible name is the raw text, Markdown delimiters included.
    setAccessibleName(text);
}

// Rebuilds from m_text each time, so calling it twice gives the same result.
void DetailLine::setInlineMarkdown()
{
    m_markdown = true;
    m_shown.clear();
    m_formats.clear();
    QFont code = InstalledFaces::shared().codeFont();
    // Code stretches are half a point smaller than the line's font.
    code.setPointSizeF(m_font.pointSizeF() - 0.5);
    for (const MarkdownInline::Run& run : MarkdownInline::parse(m_text)) {
        const MarkdownInline::Marks marks = run.marks;
        if (marks) {
            QTextCharFormat format;
            if (marks.testFlag(MarkdownInline::Mark::Code))
                format.setFont(code, QTextCharFormat::FontPropertiesSpecifiedOnly);
            if (marks.testFlag(MarkdownInline::Mark::Strong))
                format.setFontWeight(QFont::Bold);
            if (marks.testFlag(MarkdownInline::Mark::Emphasis))
                format.setFontItalic(true);
            if (marks.testFlag(MarkdownInline::Mark::Strike))
                format.setFontStrikeOut(true);
            // The range starts at the shown length before this run is appended. For "a **b**", the
            // runs "a " and "b" give one bold range at 2 with length 1.
            m_formats.append({ int(m_shown.size()), int(run.text.size()), format });
        }
        m_shown += run.text;
    }
    // A line feed breaks the line where it stands, as written.
    m_shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
    updateGeometry();
    update();
}

// Stacks every line at the full width, each directly below the last, and returns the total height.
qreal DetailLine::layOut(QTextLayout& layout, qreal width) const
{
    layout.setText(m_shown);
    layout.setFont(m_font);
    layout.setFormats(m_formats);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    qreal y = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    return y;
}

qreal DetailLine::markSide() const
{
    // A dot is 4 points across; a symbol is sized for the font size plus one.
    return m_mark == QLatin1String("dot") ? 4 : BuildSymbol::side(m_font.pointSizeF() + 1);
}

QRectF DetailLine::textRect(int width) const
{
    const qreal left = markSide() + lineMarkGap;
    const QFontMetricsF metrics(m_font);
    // The text keeps at least 1 point of width however narrow the widget.
    const qreal room = std::max<qreal>(1, width - left);
    if (m_markdown) {
        QTextLayout layout;
        // An empty text still takes one line's height.
        return QRectF(left, 0, room, std::max(layOut(layout, room), metrics.height()));
    }
    // The very tall box keeps the measured height from being capped.
    const QRectF bounds
        = metrics.boundingRect(QRectF(left, 0, room, 100000), Qt::TextWordWrap | Qt::AlignLeft, m_text);
    return QRectF(left, 0, room, std::max(bounds.height(), metrics.height()));
}

int DetailLine::heightForWidth(int width) const
{
    return int(std::ceil(textRect(width).height()));
}

QSize DetailLine::sizeHint() const
{
    const QFontMetricsF metrics(m_font);
    // The one-line width of the shown text, widened by 10 % for Markdown because it is measured in
    // the plain font while bold and code stretches run wider. Capped at 480: with a dot and 200
    // points of text, 4 + 8 + 220 rounds up to 232, plus 1 gives 233.
    const int natural = int(std::ceil(markSide() + lineMarkGap
                            + metrics.horizontalAdvance(shownText()) * (m_markdown ? 1.1 : 1)))
        + 1;
    return { std::min(natural, 480), heightForWidth(std::min(natural, 480)) };
}

void DetailLine::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFontMetricsF metrics(m_font);
    const qreal side = markSide();
    // The middle of the first line's x-height, where a symbol is centred.
    const qreal middle = metrics.ascent() - metrics.xHeight() / 2;
    if (m_mark == QLatin1String("dot")) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_markColor);
        // The dot's bottom sits 2 points above the first line's baseline.
        painter.drawEllipse(QRectF(0, metrics.ascent() - 2 - side, side, side));
    } else if (!m_mark.isEmpty()) {
        BuildSymbol::paint(painter, m_mark, QRectF(0, middle - side / 2, side, side), m_markColor);
    }
    painter.setFont(m_font);
    painter.setPen(m_color);
    const QRectF text = textRect(width());
    if (m_markdown) {
        QTextLayout layout;
        layOut(layout, text.width());
        // The layout starts at the text rect's corner, drawn in the painter's pen colour.
        layout.draw(&painter, text.topLeft());
        return;
    }
    painter.drawText(text, Qt::TextWordWrap | Qt::AlignLeft, m_text);
}

} // namespace qh
