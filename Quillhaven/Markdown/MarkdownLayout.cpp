/*
 * Lays parsed Markdown blocks out once as a list of text pieces (each a QTextLayout at an origin)
 * and a list of filled shapes, then paints, hit-tests and copies text from that one geometry. The
 * constructor walks the blocks top to bottom, adding the gap and any space above, and hands each
 * block to a Builder that appends pieces and fills into the Data it shares and returns the block's
 * height. After building, count() numbers every piece's characters in order with one extra
 * position between pieces. paintPieces, characterAt and text() all use that numbering. Data is
 * held through a shared pointer to const, so copies share the laid-out text.
 */
#include "Markdown/MarkdownLayout.h"

#include "Design/Brand/Brand.h"
#include "Design/Paint/SmoothRect.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <vector>

namespace qh {

namespace {

using Block = MarkdownBlocks::Block;
using BlockKind = Block::Kind;

// A space's width in `font`, kept a thread for the last font asked: a font answers under
// a lock that every thread of the program shares, and most pieces share their font.
qreal spaceWidth(const QFont& font)
{
    thread_local std::optional<QFont> last;
    thread_local qreal width = 0;
    if (!last || !(*last == font)) {
        width = QFontMetricsF(font).horizontalAdvance(QLatin1Char(' '));
        last = font;
    }
    return width;
}
using Mark = MarkdownInline::Mark;
using Marks = MarkdownInline::Marks;

constexpr qreal blockGap = 10;
constexpr qreal defaultParagraphLineSpacing = 5;
constexpr qreal itemLineSpacing = 4;
// Per nesting level; indent() caps the total at half the width, rounded down to whole levels.
constexpr qreal levelIndent = 18;
constexpr qreal dotSize = 6;
constexpr qreal dotLift = 2; // the dot's bottom edge above the first baseline
constexpr qreal itemGap = 10; // between the dot or number and the item's text
// The least width of a number's box; numbers are right-aligned in it, so a narrow and a wide
// number end at the same x when both fit.
constexpr qreal numberBox = 18;
constexpr qreal quoteInset = 14;
constexpr qreal quoteBar = 2;
constexpr qreal codeInset = 10;
constexpr qreal codeRadius = 6;
constexpr qreal cellGap = 10;
constexpr qreal tableRowPadding = 6;
constexpr qreal hairline = 1;
constexpr qreal rulePadding = 6;
// Absolute letter spacing in pixels, added between every letter of an h3, code included.
constexpr qreal h3Tracking = 1.1;
constexpr qreal unwrapped = 1e6; // the line width of text that never wraps

// Added by the constructor on top of blockGap, whatever the block's position; an H2 after a
// 40-pixel paragraph starts at 40 + 10 + 14 = 64.
qreal spaceAbove(BlockKind kind)
{
    switch (kind) {
    case BlockKind::H1:
    case BlockKind::H3:
        return 8;
    case BlockKind::H2:
        return 14;
    default:
        return 0;
    }
}

// How a text is set: its font for each combination of inline marks, its ink and the
// space between its lines.
struct TextStyle {
    // Called with Marks() for the layout's default font and with a run's marks for each run that
    // gets its own format.
    std::function<QFont(Marks)> font;
    QColor color;
    // Added only between consecutive lines, by relayout().
    qreal lineSpacing = 0;
    // When false, every line gets the `unwrapped` width and no wrap mode, so the text stays on its
    // own lines.
    bool wrap = true;
};

// Upright system monospace at the given size and weight.
QFont monospaced(qreal size, FontWeight weight)
{
    return FontSpec { FontSpec::Family::system(FontDesign::Monospaced), size, weight, false }.font();
}

// Fonts from a description: strong text at least bold, emphasis italic, code in the
// monospaced design one pixel smaller so it sits at the height of the words around it.
std::function<QFont(Marks)> specFonts(FontSpec base)
{
    return [base](Marks marks) {
        FontSpec spec = base;
        if (marks & Mark::Code) {
            spec.family = FontSpec::Family::system(FontDesign::Monospaced);
            // Clamped at 1 so a base size of 2 or less still gives a positive size.
            spec.size = std::max<qreal>(1, spec.size - 1);
        }
        if (marks & Mark::Strong)
            spec.weight = std::max(spec.weight, FontWeight::Bold);
        if (marks & Mark::Emphasis)
            spec.italic = true;
        QFont font = spec.font();
        // Set or cleared explicitly, so the font follows the marks both ways.
        font.setStrikeOut(marks.testFlag(Mark::Strike));
        return font;
    };
}

// Display lettering is heavy already; emphasis slants it and code sets it in bold
// monospace.
std::function<QFont(Marks)> displayFonts(qreal size)
{
    return [size](Marks marks) {
        QFont font = marks & Mark::Code ? monospaced(size, FontWeight::Bold) : Brand::display(size);
        if (marks & Mark::Emphasis)
            font.setItalic(true);
        font.setStrikeOut(marks.testFlag(Mark::Strike));
        return font;
    };
}

std::function<QFont(Marks)> h3Fonts()
{
    return [](Marks marks) {
        QFont font = marks & Mark::Code
            ? monospaced(10.5, FontWeight::Semibold)
            : Brand::text(11.5, marks & Mark::Strong ? FontWeight::Bold : FontWeight::Semibold,
                marks.testFlag(Mark::Emphasis));
        // Tracking is applied to every h3 font, whichever branch made it.
        font.setLetterSpacing(QFont::AbsoluteSpacing, h3Tracking);
        font.setStrikeOut(marks.testFlag(Mark::Strike));
        return font;
    };
}

QString shown(QString text)
{
    // QTextLayout breaks lines at the Unicode line separator, not at a line feed.
    text.replace(u'\n', QChar::LineSeparator);
    return text;
}

} // namespace

struct MarkdownLayout::Data {
    // A half-open range [start, end) of a piece's own text that carries a link.
    struct LinkSpan {
        int start = 0;
        int end = 0;
        QString address;
    };

    // One text broken into lines, placed at origin in the layout.
    struct Piece {
        // Held by pointer so the QTextLayout keeps its address while the pieces vector grows; this
        // makes Piece move-only.
        std::unique_ptr<QTextLayout> layout;
        // The layout's top left in layout coordinates; item() moves it down after layout to line
        // up baselines.
        QPointF origin;
        QColor color;
        QPainterPath clip; // when set, the text is drawn only inside it
        std::vector<LinkSpan> links;
        // The lines' heights plus the spacing between them, or one font line when no line was
        // made.
        qreal height = 0;
        qreal firstAscent = 0;
        // The widest line's natural width; the number case of item() uses it to right-align the
        // marker.
        qreal naturalWidth = 0;
    };

    // A shape filled in one colour; every fill is painted before any text.
    struct Fill {
        QPainterPath path;
        QColor color;
    };

    class Builder;

    // Kept as given; only the Builder clamps its own copy to at least 1.
    qreal width = 0;
    qreal height = 0;
    std::vector<Piece> pieces;
    std::vector<Fill> fills;
    std::vector<int> pieceStarts; // each piece's first character position
    int characterCount = 0;

    // Each piece starts one past the end of the one before, leaving a position for the joining
    // break. Pieces "Hi" and "You" start at 0 and 3; at ends at 7, and the count is 6 because the
    // break after the last piece is not counted.
    void count()
    {
        pieceStarts.clear();
        int at = 0;
        for (const Piece& piece : pieces) {
            pieceStarts.push_back(at);
            at += int(piece.layout->text().size()) + 1;
        }
        // Keeps an empty layout at 0 rather than -1.
        characterCount = std::max(0, at - 1);
    }
};

// Appends the pieces and fills of one block at a time into the vectors it refers to; every
// position it makes is in layout coordinates.
class MarkdownLayout::Data::Builder {
public:
    // The width is clamped to at least 1 so no line width or row width starts from zero or below.
    Builder(const DeckTheme& theme, qreal bodySize, qreal width, qreal paragraphLineSpacing,
        std::vector<Piece>& pieces, std::vector<Fill>& fills)
        : m_theme(theme)
        , m_bodySize(bodySize)
        , m_paragraphLineSpacing(paragraphLineSpacing)
        , m_width(std::max<qreal>(width, 1))
        , m_pieces(pieces)
        , m_fills(fills)
    {
    }

    // Places a block with its top at y; returns its height.
    qreal place(const Block& block, const QList<MarkdownBlocks::Runs>& runs, qreal y)
    {
        // Headings, paragraphs, items and quotes read only runs.at(0); a table reads one entry per
        // cell in reading order; code reads the block's raw text.
        switch (block.kind) {
        case BlockKind::H1:
            return text(runs.at(0), { displayFonts(24), m_theme.ink }, QPointF(0, y), m_width).height;
        case BlockKind::H2:
            return text(runs.at(0), { displayFonts(18), m_theme.ink }, QPointF(0, y), m_width).height;
        case BlockKind::H3:
            return text(runs.at(0), { h3Fonts(), m_theme.muted }, QPointF(0, y), m_width).height;
        case BlockKind::Paragraph:
            return text(runs.at(0), { specFonts(body(m_bodySize)), m_theme.body, m_paragraphLineSpacing },
                QPointF(0, y), m_width)
                .height;
        case BlockKind::Bullet:
        case BlockKind::Number:
            return item(block, runs.at(0), y);
        case BlockKind::Quote:
            return quote(runs.at(0), y);
        case BlockKind::Code:
            return code(block.text, y);
        case BlockKind::Table:
            return table(block.rows, runs, y);
        case BlockKind::Rule:
            addRect(QRectF(0, y + rulePadding, m_width, hairline), m_theme.rule);
            // A rule takes 6 + 1 + 6 = 13 pixels, the hairline in the middle.
            return rulePadding + hairline + rulePadding;
        }
        // Reached only for a kind that no case names.
        return 0;
    }

private:
    FontSpec body(qreal size) const
    {
        FontSpec spec = m_theme.bodyFont;
        spec.size = size;
        return spec;
    }

    QColor linkColor() const { return m_theme.isDark ? Brand::copperHi : Brand::copperDeep; }

    // Concatenates the runs and records a format only for runs with marks or a link; plain runs
    // use the layout's default font, style.font(Marks()). Runs "See " and "here", the second
    // linked, give "See here" with one link span [4, 8). The returned reference holds only until
    // m_pieces grows again.
    Piece& text(const MarkdownBlocks::Runs& runs, const TextStyle& style, QPointF origin, qreal width)
    {
        QString content;
        QList<QTextLayout::FormatRange> formats;
        std::vector<LinkSpan> links;
        for (const MarkdownInline::Run& run : runs) {
            const int start = int(content.size());
            // start is taken before appending, and shown() replaces one character with one, so
            // ranges match positions in content.
            content += shown(run.text);
            if (run.marks == Marks() && run.link.isEmpty())
                continue;
            QTextCharFormat format;
            format.setFont(style.font(run.marks));
            if (!run.link.isEmpty()) {
                format.setForeground(linkColor());
                format.setFontUnderline(true);
                links.push_back({ start, int(content.size()), run.link });
            }
            formats.append({ start, int(content.size()) - start, format });
        }
        Piece& piece = lay(content, style, origin);
        // Formats go in before relayout(), which breaks lines with these fonts.
        piece.layout->setFormats(formats);
        relayout(piece, style, width);
        piece.links = std::move(links);
        return piece;
    }

    // Appends a piece set in the style's unmarked font with no lines yet; the caller must
    // relayout() it.
    Piece& lay(const QString& content, const TextStyle& style, QPointF origin)
    {
        Piece piece;
        piece.layout = std::make_unique<QTextLayout>(content, style.font(Marks()));
        // Keeps the shaped layout so repeated paints of cached faces do not shape it again.
        piece.layout->setCacheEnabled(true);
        piece.origin = origin;
        piece.color = style.color;
        m_pieces.push_back(std::move(piece));
        return m_pieces.back();
    }

    // Breaks the text into lines; the space between lines goes only between them.
    static void relayout(Piece& piece, const TextStyle& style, qreal width)
    {
        QTextLayout& layout = *piece.layout;
        QTextOption option;
        option.setWrapMode(style.wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
        // Tab stops every four spaces of the layout's default font.
        option.setTabStopDistance(spaceWidth(layout.font()) * 4);
        layout.setTextOption(option);
        layout.beginLayout();
        qreal y = 0;
        int count = 0;
        // Lines stack from y 0 and each after the first moves down by lineSpacing first; two
        // 20-pixel lines with spacing 5 give a height of 45.
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(style.wrap ? std::max<qreal>(width, 1) : unwrapped);
            if (count > 0)
                y += style.lineSpacing;
            line.setPosition(QPointF(0, y));
            if (count == 0)
                piece.firstAscent = line.ascent();
            y += line.height();
            piece.naturalWidth = std::max(piece.naturalWidth, line.naturalTextWidth());
            ++count;
        }
        layout.endLayout();
        // With no line made, the font's own ascent and height keep the block one line tall.
        if (count == 0) {
            const QFontMetricsF metrics(layout.font());
            piece.firstAscent = metrics.ascent();
            y = metrics.height();
        }
        piece.height = y;
    }

    void addRect(const QRectF& rect, const QColor& color)
    {
        QPainterPath path;
        path.addRect(rect);
        m_fills.push_back({ path, color });
    }

    // Nesting moves an item right by 18 pixels a level, but never past half the width.
    qreal indent(int level) const
    {
        // With width 100 this is floor(50 / 18) * 18 = 36, so level 3 gets 36 instead of 54.
        const qreal most = std::floor(m_width / 2 / levelIndent) * levelIndent;
        return std::min(qreal(level) * levelIndent, most);
    }

    // The dot or number and the text share the first baseline.
    qreal item(const Block& block, const MarkdownBlocks::Runs& runs, qreal y)
    {
        const qreal left = indent(block.level);
        const TextStyle style { specFonts(body(m_bodySize - 0.5)), m_theme.body, itemLineSpacing };
        if (block.kind == BlockKind::Bullet) {
            const qreal textLeft = left + dotSize + itemGap;
            Piece& piece = text(runs, style, QPointF(textLeft, y), m_width - textLeft);
            // The baseline sits at least dotSize + dotLift = 8 below the top so the dot never
            // rises above the block; with a 12-pixel ascent the text stays put and the dot's top
            // lands at y + 4.
            const qreal baseline = std::max(piece.firstAscent, dotSize + dotLift);
            piece.origin.ry() += baseline - piece.firstAscent;
            QPainterPath dot;
            dot.addEllipse(QRectF(left, y + baseline - dotLift - dotSize, dotSize, dotSize));
            m_fills.push_back({ dot, Brand::copper });
            // The block ends at the lower of the text's bottom and the dot's bottom.
            return std::max(piece.origin.y() - y + piece.height, baseline - dotLift);
        }
        // Numbers are never wrapped and have one line, so lineSpacing is 0.
        const TextStyle markerStyle { [](Marks) { return Brand::display(13); },
            m_theme.isDark ? Brand::copperHi : Brand::copperDeep, 0, false };
        Piece& marker = lay(block.marker, markerStyle, QPointF(left, y));
        relayout(marker, markerStyle, unwrapped);
        const qreal box = std::max(numberBox, marker.naturalWidth);
        // Right-aligns the number: a 12-pixel number in the 18-pixel box moves right by 6.
        marker.origin.rx() += box - marker.naturalWidth;
        const qreal markerAscent = marker.firstAscent;
        const qreal markerHeight = marker.height;
        const qreal textLeft = left + box + itemGap;
        // The marker is set first, so look it up again by position: text() may grow m_pieces.
        const std::size_t markerIndex = m_pieces.size() - 1;
        Piece& piece = text(runs, style, QPointF(textLeft, y), m_width - textLeft);
        // Whichever of number and text has the taller ascent sets the shared baseline; the other
        // moves down to meet it.
        const qreal baseline = std::max(piece.firstAscent, markerAscent);
        piece.origin.ry() += baseline - piece.firstAscent;
        m_pieces[markerIndex].origin.ry() += baseline - markerAscent;
        // The block ends at the lower of the text's bottom and the number's bottom.
        return std::max(piece.origin.y() - y + piece.height, baseline - markerAscent + markerHeight);
    }

    // Medium italic body inset 14 from the left, beside a 2-pixel copper bar at 60% alpha as tall
    // as the text.
    qreal quote(const MarkdownBlocks::Runs& runs, qreal y)
    {
        FontSpec font = body(m_bodySize);
        font.weight = FontWeight::Medium;
        font.italic = true;
        const Piece& piece
            = text(runs, { specFonts(font), m_theme.body }, QPointF(quoteInset, y), m_width - quoteInset);
        QColor bar = Brand::copper;
        bar.setAlphaF(0.6f);
        addRect(QRectF(0, y, quoteBar, piece.height), bar);
        return piece.height;
    }

    qreal code(const QString& source, qreal y)
    {
        // Regular monospace one point under the body size; the well is full width with 10 pixels
        // of padding above and below the text.
        const qreal size = m_bodySize - 1;
        const TextStyle style { [size](Marks) { return monospaced(size, FontWeight::Regular); }, m_theme.body,
            0, false };
        Piece& piece = lay(shown(source), style, QPointF(codeInset, y + codeInset));
        relayout(piece, style, unwrapped);
        const QRectF well(0, y, m_width, piece.height + 2 * codeInset);
        QColor fill = m_theme.rule;
        // The well uses the rule colour at 30% of its own alpha.
        fill.setAlphaF(fill.alphaF() * 0.3f);
        const QPainterPath shape = SmoothRect::path(well, codeRadius);
        m_fills.push_back({ shape, fill });
        // A line too long for the well is cut inside its padding, not at its edge.
        QPainterPath inside;
        inside.addRect(QRectF(0, y, std::max<qreal>(0, m_width - codeInset), well.height()));
        piece.clip = shape.intersected(inside);
        return well.height();
    }

    // Cells share a row's width evenly; the first row is semibold.
    qreal table(const QList<QStringList>& rows, const QList<MarkdownBlocks::Runs>& cells, qreal y)
    {
        const qreal top = y;
        const std::size_t firstPiece = m_pieces.size();
        qsizetype cell = 0;
        for (qsizetype r = 0; r < rows.size(); ++r) {
            FontSpec font = body(m_bodySize - 1);
            if (r == 0)
                font.weight = FontWeight::Semibold;
            const TextStyle style { specFonts(font), m_theme.body };
            const qsizetype count = rows[r].size();
            const qreal cellWidth = std::max<qreal>(1, (m_width - cellGap * qreal(count - 1)) / qreal(count));
            y += tableRowPadding;
            qreal rowHeight = 0;
            for (qsizetype c = 0; c < count; ++c, ++cell) {
                const QPointF origin(qreal(c) * (cellWidth + cellGap), y);
                rowHeight = std::max(rowHeight, text(cells.at(cell), style, origin, cellWidth).height);
            }
            y += rowHeight + tableRowPadding;
            addRect(QRectF(0, y, m_width, hairline), m_theme.rule);
            y += hairline;
        }
        // A row of many cells may not fit; what does not fit is cut off at the width.
        QPainterPath clip;
        clip.addRect(QRectF(0, top, m_width, y - top));
        // Only the pieces this table appended get the clip.
        for (std::size_t i = firstPiece; i < m_pieces.size(); ++i)
            m_pieces[i].clip = clip;
        return y - top;
    }

    const DeckTheme& m_theme;
    qreal m_bodySize;
    qreal m_paragraphLineSpacing;
    qreal m_width;
    std::vector<Piece>& m_pieces;
    std::vector<Fill>& m_fills;
};

// An empty layout: zero width and height, no pieces and a character count of 0.
MarkdownLayout::MarkdownLayout()
    : d(std::make_shared<Data>())
{
}

MarkdownLayout::MarkdownLayout(
    const MarkdownBlocks& blocks, const DeckTheme& theme, qreal bodySize, qreal width)
    : MarkdownLayout(blocks, theme, bodySize, width, defaultParagraphLineSpacing)
{
}

MarkdownLayout::MarkdownLayout(const MarkdownBlocks& blocks, const DeckTheme& theme, qreal bodySize,
    qreal width, qreal paragraphLineSpacing)
{
    auto data = std::make_shared<Data>();
    data->width = width;
    Data::Builder builder(theme, bodySize, width, paragraphLineSpacing, data->pieces, data->fills);
    // Each block starts after the one before plus blockGap (none above the first) and its
    // spaceAbove; the height ends at the last block, with no gap after it.
    qreal y = 0;
    const QList<Block>& list = blocks.blocks();
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (i > 0)
            y += blockGap;
        y += spaceAbove(list[i].kind);
        y += builder.place(list[i], blocks.runs(i), y);
    }
    data->height = y;
    data->count();
    // Data is handed over only once it is complete, and is const from then on.
    d = std::move(data);
}

qreal MarkdownLayout::width() const
{
    return d->width;
}

qreal MarkdownLayout::height() const
{
    return d->height;
}

void MarkdownLayout::paint(QPainter& painter, QPointF topLeft) const
{
    paintPieces(painter, topLeft, QRectF(), 0, 0, QColor(), QColor());
}

void MarkdownLayout::paint(QPainter& painter, QPointF topLeft, int selectionStart, int selectionEnd,
    const QColor& selection, const QColor& selectionInk) const
{
    paintPieces(painter, topLeft, QRectF(), selectionStart, selectionEnd, selection, selectionInk);
}

void MarkdownLayout::paintLines(QPainter& painter, QPointF topLeft, const QRectF& visible) const
{
    paintPieces(painter, topLeft, visible, 0, 0, QColor(), QColor());
}

void MarkdownLayout::paintPieces(QPainter& painter, QPointF topLeft, const QRectF& visible,
    int selectionStart, int selectionEnd, const QColor& selection, const QColor& selectionInk) const
{
    // Selection positions are in count()'s numbering. A piece starting at 7 with 5 characters and
    // a selection of 3 to 9 gets the local range 0 to 2; a joining break position selects nothing.
    const int from = std::min(selectionStart, selectionEnd);
    const int to = std::max(selectionStart, selectionEnd);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    for (const Data::Fill& fill : d->fills)
        painter.fillPath(fill.path.translated(topLeft), fill.color);
    for (std::size_t i = 0; i < d->pieces.size(); ++i) {
        const Data::Piece& piece = d->pieces[i];
        QList<QTextLayout::FormatRange> selected;
        const int start = d->pieceStarts[i];
        const int length = int(piece.layout->text().size());
        const int first = std::max(from, start) - start;
        const int last = std::min(to, start + length) - start;
        if (last > first) {
            QTextCharFormat format;
            format.setBackground(selection);
            // An invalid ink leaves the text's own colours.
            if (selectionInk.isValid())
                format.setForeground(selectionInk);
            selected.append({ first, last - first, format });
        }
        // Each clip is set inside its own save and restore so it never limits the next piece.
        const bool clipped = !piece.clip.isEmpty();
        if (clipped) {
            painter.save();
            painter.setClipPath(piece.clip.translated(topLeft), Qt::IntersectClip);
        }
        // The pen gives the text its default colour; link formats override it with their
        // foreground.
        painter.setPen(piece.color);
        // Only the whole-layout path draws the selection; the per-line path draws none.
        if (visible.isNull()) {
            piece.layout->draw(&painter, topLeft + piece.origin, selected);
        } else {
            // Each line is drawn whole, by the one band that holds its middle.
            const QPointF at = topLeft + piece.origin;
            for (int n = 0; n < piece.layout->lineCount(); ++n) {
                const QTextLine line = piece.layout->lineAt(n);
                // The line rectangle is in layout coordinates, so adding at.y() gives its middle
                // in the painter's. The band is half-open: a middle exactly on a boundary shared
                // by two bands is drawn only by the lower one.
                const qreal middle = at.y() + line.rect().center().y();
                if (middle >= visible.top() && middle < visible.bottom())
                    line.draw(&painter, at);
            }
        }
        if (clipped)
            painter.restore();
    }
    painter.restore();
}

int MarkdownLayout::characterCount() const
{
    return d->characterCount;
}

int MarkdownLayout::characterAt(QPointF point) const
{
    // The line under the point nearest it across (a number and its item, or the cells of
    // a table row, share a band), else the first line that starts below the point.
    int under = -1;
    qreal underDistance = std::numeric_limits<qreal>::max();
    int below = d->characterCount;
    qreal belowTop = std::numeric_limits<qreal>::max();
    for (std::size_t i = 0; i < d->pieces.size(); ++i) {
        const Data::Piece& piece = d->pieces[i];
        const QPointF local = point - piece.origin;
        for (int n = 0; n < piece.layout->lineCount(); ++n) {
            const QTextLine line = piece.layout->lineAt(n);
            if (local.y() >= line.y() && local.y() < line.y() + line.height()) {
                // Zero inside the line's text, else how far the point lies left of its start or
                // right of its end; the nearest line in the band wins.
                const qreal distance
                    = std::max<qreal>({ 0, -local.x(), local.x() - line.naturalTextWidth() });
                if (distance < underDistance) {
                    underDistance = distance;
                    // The position within the piece's text, offset by where that piece starts in
                    // the numbering.
                    under = d->pieceStarts[i] + line.xToCursor(local.x(), QTextLine::CursorBetweenCharacters);
                }
            }
            const qreal top = piece.origin.y() + line.y();
            // Only lines starting strictly below the point count, and the highest of them wins.
            if (top > point.y() && top < belowTop) {
                belowTop = top;
                below = d->pieceStarts[i] + line.textStart();
            }
        }
    }
    // With no line under the point and none below it, this is characterCount().
    return under >= 0 ? under : below;
}

QString MarkdownLayout::text(int start, int end) const
{
    // Clamped to 0..characterCount() in either order; each piece adds its overlap with [from, to),
    // and its break when the range covers its last position. Pieces "Hi" and "You" with 1 to 5
    // give "i", a break, then "Yo".
    const int from = std::max(0, std::min(start, end));
    const int to = std::min(d->characterCount, std::max(start, end));
    QString out;
    for (std::size_t i = 0; i < d->pieces.size(); ++i) {
        const QString piece = d->pieces[i].layout->text();
        const int pieceStart = d->pieceStarts[i];
        const int pieceEnd = pieceStart + int(piece.size()) + 1; // with its joining break
        const int first = std::max(from, pieceStart);
        const int last = std::min(to, pieceEnd);
        if (last <= first)
            continue;
        out += piece.mid(first - pieceStart, last - first);
        if (last == pieceEnd)
            out += u'\n';
    }
    // Turns the line separators from shown() back into line feeds.
    out.replace(QChar::LineSeparator, u'\n');
    return out;
}

QUrl MarkdownLayout::linkAt(QPointF point) const
{
    for (const Data::Piece& piece : d->pieces) {
        if (piece.links.empty())
            continue;
        const QPointF local = point - piece.origin;
        for (int i = 0; i < piece.layout->lineCount(); ++i) {
            const QTextLine line = piece.layout->lineAt(i);
            // Only the line's natural text rectangle counts, so blank space right of a short line
            // has no link.
            const QRectF rect = line.naturalTextRect();
            if (local.y() < rect.top() || local.y() >= rect.bottom() || local.x() < rect.left()
                || local.x() >= rect.right())
                continue;
            // The character under x is compared with each half-open link span of this piece.
            const int at = line.xToCursor(local.x(), QTextLine::CursorOnCharacter);
            for (const Data::LinkSpan& link : piece.links) {
                if (at >= link.start && at < link.end)
                    return QUrl(link.address, QUrl::TolerantMode);
            }
        }
    }
    return {};
}

} // namespace qh
