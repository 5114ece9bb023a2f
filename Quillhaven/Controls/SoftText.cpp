/*
 * Paints text in one of two ways. Wrapped mode, and any text with a visible selection, draw lines
 * from a QTextLayout; an unselected one-line text is elided with font metrics. The layout is
 * cached in m_layout and keyed by width. changed() drops the cache whenever text, font, spacing or
 * the line limit change, and asks for a new geometry. A selection is a pair of character offsets,
 * anchor and position. The mouse sets them through positionAt(), which uses the same cached layout
 * as painting, and copy and paint read them.
 */
#include "Controls/SoftText.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <cmath>

namespace qh {

namespace {

// Lays the text out in lines of `width`, `spacing` apart, at most `maxLines` of them
// when that is above 0; returns the height taken.
qreal layOut(QTextLayout& layout, qreal width, qreal spacing, int maxLines = 0, bool wrap = true)
{
    QTextOption option(Qt::AlignLeft);
    option.setWrapMode(wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal y = 0;
    int count = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        if (maxLines > 0 && count == maxLines) {
            // Once the limit is reached, the surplus line is closed with no characters before the
            // layout ends; paint still caps its loop at m_maxLines.
            line.setNumColumns(0);
            break;
        }
        line.setLineWidth(width);
        line.setPosition({ 0, y });
        // Spacing is added after every line, and the return removes the last one. Two 16-point
        // lines with spacing 3 reach y = 38 and report 35; no lines report 0.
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
    // Only wrapped text reports a height that depends on its width; a one-line text's height is
    // fixed by its font.
    if (lines == Lines::Wrap)
        policy.setHeightForWidth(true);
    else
        policy.setHorizontalPolicy(QSizePolicy::Preferred);
    setSizePolicy(policy);
    // Clicks pass through to whatever is underneath until setSelectable(true) turns this off.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

SoftText::~SoftText() = default;

void SoftText::changed()
{
    m_layout.reset();
    // Clearing the cache and setting the width to −1 forces the next wrapped() call to lay the
    // text out again. updateGeometry() is called because the size hints depend on text and font.
    m_layoutWidth = -1;
    updateGeometry();
    update();
}

const QTextLayout& SoftText::wrapped(qreal width) const
{
    // The width is compared exactly, so every new width builds a fresh layout with the current
    // font.
    if (!m_layout || m_layoutWidth != width) {
        m_layout = std::make_unique<QTextLayout>(m_text, font());
        m_layout->setCacheEnabled(true);
        // m_layoutHeight is written only here, which is why wrappedHeight() calls wrapped() before
        // reading it.
        m_layoutHeight = layOut(*m_layout, width, m_spacing, m_maxLines, m_lines == Lines::Wrap);
        m_layoutWidth = width;
    }
    return *m_layout;
}

void SoftText::setSelectable(bool on)
{
    m_selectable = on;
    setAttribute(Qt::WA_TransparentForMouseEvents, !on);
    // Click focus means Copy and Select All reach the text only after the person has clicked into
    // it.
    setFocusPolicy(on ? Qt::ClickFocus : Qt::NoFocus);
    if (on)
        setCursor(Qt::IBeamCursor);
    else
        unsetCursor();
    m_anchor = m_position = 0;
    update();
}

QString SoftText::selectedText() const
{
    // The anchor can lie after the position when dragging backwards, so the run is taken from the
    // smaller offset.
    const qsizetype from = std::min(m_anchor, m_position);
    return m_text.mid(from, std::max(m_anchor, m_position) - from);
}

void SoftText::select(qsizetype from, qsizetype to)
{
    // Both ends are clamped to the text: select(0, 999) on a five-character text selects 0 to 5.
    m_anchor = std::clamp<qsizetype>(from, 0, m_text.size());
    m_position = std::clamp<qsizetype>(to, 0, m_text.size());
    update();
}

qsizetype SoftText::positionAt(const QPointF& point) const
{
    // The current widget width is used, the same width paint lays out at, so the offsets match
    // what is drawn.
    const QTextLayout& layout = wrapped(width());
    if (layout.lineCount() == 0)
        return 0;
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        // The first line whose bottom lies below the point is chosen; a point below every line
        // maps into the last line.
        if (point.y() < line.y() + line.height() || i == layout.lineCount() - 1)
            return line.xToCursor(point.x());
    }
    return m_text.size();
}

void SoftText::mousePressEvent(QMouseEvent* event)
{
    if (!m_selectable || event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_position = positionAt(event->position());
    if (!(event->modifiers() & Qt::ShiftModifier))
        m_anchor = m_position;
    update();
}

void SoftText::mouseMoveEvent(QMouseEvent* event)
{
    // buttons() reports what is held during the move, not what changed, so a drag continues only
    // while the left button is down.
    if (!m_selectable || !(event->buttons() & Qt::LeftButton))
        return QWidget::mouseMoveEvent(event);
    m_position = positionAt(event->position());
    update();
}

void SoftText::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (!m_selectable || event->button() != Qt::LeftButton)
        return QWidget::mouseDoubleClickEvent(event);
    const qsizetype at = positionAt(event->position());
    QTextBoundaryFinder words(QTextBoundaryFinder::Word, m_text);
    words.setPosition(at);
    // The word starts at the hit point if it is a word start; otherwise it starts at the previous
    // boundary, where −1 (no boundary) becomes 0 in the select() call.
    const qsizetype start
        = words.isAtBoundary() && (words.boundaryReasons() & QTextBoundaryFinder::StartOfItem)
        ? at
        : words.toPreviousBoundary();
    // The finder is put back at the hit point, because the backward search moved it. A failed
    // forward search (−1) runs the selection to the end of the text.
    words.setPosition(at);
    const qsizetype end = words.toNextBoundary();
    select(std::max<qsizetype>(start, 0), end < 0 ? m_text.size() : end);
}

void SoftText::keyPressEvent(QKeyEvent* event)
{
    if (!m_selectable)
        return QWidget::keyPressEvent(event);
    if (event->matches(QKeySequence::Copy)) {
        // An empty selection leaves the clipboard unchanged.
        if (const QString chosen = selectedText(); !chosen.isEmpty())
            QApplication::clipboard()->setText(chosen);
        return;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        select(0, m_text.size());
        return;
    }
    QWidget::keyPressEvent(event);
}

void SoftText::focusOutEvent(QFocusEvent* event)
{
    // The selection stays, as in other programs' read-only text, but is drawn paler.
    update();
    QWidget::focusOutEvent(event);
}

void SoftText::setText(const QString& text)
{
    // Setting the same text returns early, keeping both the selection and the cached layout.
    if (text == m_text)
        return;
    m_text = text;
    m_anchor = m_position = 0; // a new text starts with nothing chosen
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
    // A negative limit counts as 0, which means no limit.
    m_maxLines = std::max(0, lines);
    changed();
}

qreal SoftText::wrappedHeight(qreal width) const
{
    wrapped(width);
    return m_layoutHeight;
}

int SoftText::heightForWidth(int width) const
{
    if (m_lines == Lines::One)
        return int(std::ceil(QFontMetricsF(font()).height()));
    // Even empty text is at least one font line tall.
    return int(std::ceil(std::max(wrappedHeight(width), QFontMetricsF(font()).height())));
}

qreal SoftText::firstBaseline() const
{
    // This matches the drawn baseline for wrapped text, and for one-line text only when the widget
    // is exactly one font line tall, since one-line text is centred.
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
    // A one-line text may shrink to the width of just its ellipsis.
    if (m_lines == Lines::One)
        return { int(std::ceil(metrics.horizontalAdvance(QStringLiteral("…")))),
            int(std::ceil(metrics.height())) };
    // Wrapped text asks for at least six average characters across.
    return { int(std::ceil(metrics.averageCharWidth() * 6)), int(std::ceil(metrics.height())) };
}

void SoftText::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(m_color);
    painter.setFont(font());
    // While a selection shows, even one-line text is drawn from the unwrapped layout and is
    // clipped to the widget rather than elided.
    if (m_anchor != m_position) {
        // A selection shows the text as laid out, with the chosen run on a wash of the ink.
        const QTextLayout& layout = wrapped(width());
        QTextLayout::FormatRange chosen;
        chosen.start = int(std::min(m_anchor, m_position));
        chosen.length = int(std::abs(m_position - m_anchor));
        QColor wash = m_color;
        // The wash is paler once focus leaves, which is the repaint focusOutEvent() triggers.
        wash.setAlphaF(hasFocus() ? 0.22 : 0.12);
        chosen.format.setBackground(wash);
        chosen.format.setForeground(m_color);
        // One-line text is centred vertically by the same rule as the unselected path, so it does
        // not jump when a selection appears.
        const qreal top = m_lines == Lines::One ? (height() - QFontMetricsF(font()).height()) / 2 : 0;
        layout.draw(&painter, { 0, top }, { chosen }, QRectF(rect()));
        return;
    }
    if (m_lines == Lines::One) {
        const QFontMetricsF metrics(font());
        const QString shown = metrics.elidedText(m_text, Qt::ElideRight, width());
        painter.drawText(QPointF(0, (height() - metrics.height()) / 2 + metrics.ascent()), shown);
        return;
    }
    const QTextLayout& layout = wrapped(width());
    const int shown = m_maxLines > 0 ? std::min(layout.lineCount(), m_maxLines) : layout.lineCount();
    for (int i = 0; i < shown; ++i) {
        const QTextLine line = layout.lineAt(i);
        // The last shown line is cut when it ends before the text does.
        const bool cut = i == shown - 1 && line.textStart() + line.textLength() < m_text.size();
        if (!cut || m_maxLines == 0) {
            line.draw(&painter, { 0, 0 });
            continue;
        }
        // The last line allowed takes the rest of the text, ended with an ellipsis.
        const QFontMetricsF metrics(font());
        // The rest of the text is flattened onto one line. " …" is appended so that text which
        // fits still ends in an ellipsis: "and more" that fits becomes "and more…". Text that
        // overflows keeps the ellipsis from elidedText.
        QString rest = m_text.mid(line.textStart());
        rest.replace(QChar::LineSeparator, u' ').replace(u'\n', u' ');
        const QString elided = metrics.elidedText(rest + QStringLiteral(" …"), Qt::ElideRight, width());
        const QString ending
            = elided.endsWith(QStringLiteral(" …")) ? elided.chopped(2) + QStringLiteral("…") : elided;
        // The baseline is the laid-out line's top plus the font's ascent.
        painter.drawText(QPointF(0, line.y() + metrics.ascent()), ending);
    }
}

} // namespace qh
