/*
 * Lays out a text once with QTextLayout at a given width and keeps the result in shared, immutable
 * data, so measuring and painting read the same lines. The constructor elides an unwrapped text up
 * front and lays it out with the line limit. When the limit cut lines off, it elides the last kept
 * line and lays out again. The accessors return the stored figures. Painting either draws the
 * whole layout or, while typing, clips each line at the position that a grapheme count reaches.
 */
#include "Faces/FaceText.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <algorithm>

namespace qh {

struct FaceText::Data {
    Data() = default;
    explicit Data(const QFont& font)
        : font(font)
    {
    }

    QString text;
    QFont font;
    std::unique_ptr<QTextLayout> layout;
    QString elided; // the shown text when the last kept line was elided
    qreal height = 0;
    qreal naturalWidth = 0;
    qreal firstAscent = 0;
    int lines = 0;
};

FaceText::FaceText()
{
    // A default font asks the application's under a lock every thread of the program
    // shares: the empty texts of a thread share one.
    thread_local const std::shared_ptr<const Data> empty = std::make_shared<Data>();
    d = empty;
}

FaceText::FaceText(const QString& text, const QFont& font, qreal width)
    : FaceText(text, font, width, Options())
{
}

FaceText::FaceText(const QString& text, const QFont& font, qreal width, Options options,
    const QList<QTextLayout::FormatRange>& formats)
{
    auto data = std::make_shared<Data>(font);
    data->text = text;
    // A width below 1 is raised to 1, so the layout always gets a positive line width.
    const qreal lineWidth = std::max<qreal>(width, 1);
    const QFontMetricsF metrics(font);
    QString shown = text;
    // Without wrapping, newlines become spaces and the text is elided to one line at the width
    // before any layout.
    if (!options.wrap)
        shown = metrics.elidedText(
            QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')), Qt::ElideRight, lineWidth);
    // Lays out content and returns the layout, its height, the lines kept and whether the limit
    // stopped it; a limit of 0 keeps every line.
    auto lay = [&](const QString& content, int limit) {
        auto layout = std::make_unique<QTextLayout>(content, font);
        layout->setCacheEnabled(true);
        QTextOption option;
        option.setWrapMode(options.wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
        layout->setTextOption(option);
        layout->setFormats(formats);
        layout->beginLayout();
        qreal y = 0;
        int count = 0;
        bool cut = false;
        for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
            // The line after the limit is still created and parked at y = -1e6; reaching it is
            // what marks the text as cut, and the later loops skip any line above zero.
            if (limit > 0 && count == limit) {
                cut = true;
                line.setLineWidth(lineWidth);
                line.setPosition(QPointF(0, -1e6)); // laid out far away, never painted
                break;
            }
            // Unwrapped text gets an effectively unbounded width, since it was already elided to
            // fit.
            line.setLineWidth(options.wrap ? lineWidth : 1e6);
            if (count > 0)
                y += options.lineSpacing;
            line.setPosition(QPointF(0, y));
            y += line.height();
            ++count;
        }
        layout->endLayout();
        return std::tuple(std::move(layout), y, count, cut);
    };
    auto [layout, height, count, cut] = lay(shown, options.maxLines);
    if (cut) {
        // Keep the lines that fit, the last one elided.
        const QTextLine last = layout->lineAt(count - 1);
        // Everything from the last kept line's start, including what the cut dropped, is squeezed
        // into that one elided line.
        const QString head = shown.left(last.textStart());
        const QString tail
            = metrics.elidedText(shown.mid(last.textStart()).replace(QLatin1Char('\n'), QLatin1Char(' ')),
                Qt::ElideRight, lineWidth);
        shown = head + tail;
        // The shortened text is laid out again with the same limit, so the stored layout holds the
        // elided last line.
        std::tie(layout, height, count, cut) = lay(shown, options.maxLines);
    }
    for (int i = 0; i < layout->lineCount(); ++i) {
        const QTextLine line = layout->lineAt(i);
        // Lines parked at negative y are skipped, so the widest line counts only the kept ones.
        if (line.y() >= 0)
            data->naturalWidth = std::max(data->naturalWidth, line.naturalTextWidth());
    }
    // An empty text reports zero height and the font's ascent; a non-empty text that made no lines
    // is given one line of the font's height.
    if (count == 0 || text.isEmpty()) {
        data->firstAscent = metrics.ascent();
        height = text.isEmpty() ? 0 : metrics.height();
    } else {
        data->firstAscent = layout->lineAt(0).ascent();
    }
    data->layout = std::move(layout);
    // The shown text is kept so that painting can count graphemes in it, and so that an empty one
    // skips painting.
    data->elided = shown;
    data->height = height;
    data->lines = count;
    d = std::move(data);
}

const QString& FaceText::text() const
{
    return d->text;
}

const QFont& FaceText::font() const
{
    return d->font;
}

qreal FaceText::height() const
{
    return d->height;
}

qreal FaceText::naturalWidth() const
{
    return d->naturalWidth;
}

qreal FaceText::firstAscent() const
{
    return d->firstAscent;
}

int FaceText::lineCount() const
{
    return d->lines;
}

bool FaceText::isEmpty() const
{
    return d->text.isEmpty();
}

void FaceText::paint(QPainter& painter, QPointF topLeft, const QColor& color) const
{
    paint(painter, topLeft, color, -1);
}

void FaceText::paint(QPainter& painter, QPointF topLeft, const QColor& color, int visible) const
{
    // A default-constructed text has no layout and paints nothing.
    if (!d->layout || d->elided.isEmpty())
        return;
    painter.save();
    painter.setPen(color);
    if (visible < 0) {
        d->layout->draw(&painter, topLeft);
        painter.restore();
        return;
    }
    // Typing: the lines before the caret's line whole, that line up to the caret, nothing
    // after; the hidden rest keeps its place.
    const int end = graphemeOffset(d->elided, visible);
    for (int i = 0; i < d->layout->lineCount(); ++i) {
        const QTextLine line = d->layout->lineAt(i);
        // Lines come in text order, so the first line that starts at or after end, or that is
        // parked off-screen, ends the loop.
        if (line.y() < 0 || line.textStart() >= end)
            break;
        const QRectF bounds = line.rect().translated(topLeft);
        const bool whole = line.textStart() + line.textLength() <= end;
        // A whole line's clip reaches 1000 past its right edge; a partial line's clip stops at the
        // x of end within that line.
        const qreal caret = whole ? bounds.right() + 1e3 : topLeft.x() + line.cursorToX(end);
        painter.save();
        // The clip also reaches 1000 to the left, so glyphs that overhang the line's left edge are
        // not cut.
        painter.setClipRect(
            QRectF(bounds.left() - 1e3, bounds.top(), caret - bounds.left() + 1e3, bounds.height()),
            Qt::IntersectClip);
        line.draw(&painter, topLeft);
        painter.restore();
    }
    painter.restore();
}

int FaceText::graphemeCount(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    // Each boundary after the start closes one cluster, so the number of steps is the number of
    // clusters.
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

int FaceText::graphemeOffset(const QString& text, int count)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int offset = 0;
    for (int i = 0; i < count; ++i) {
        const qsizetype next = finder.toNextBoundary();
        // Asking for more clusters than the text has stops at its end, so the offset never passes
        // the text's length.
        if (next == -1)
            break;
        offset = int(next);
    }
    return offset;
}

} // namespace qh
