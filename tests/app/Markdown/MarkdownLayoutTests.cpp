/*
 * Lays Markdown out into a MarkdownLayout at body size 13 and a chosen width, then checks measured
 * heights and paints the layout onto images to inspect the pixels. painted renders a layout at a
 * scale onto a transparent image with spare rows below it. rowIsEmpty and boundsOf then find where
 * ink fell, so the tests can compare painted extents with height(), check bullet and quote-bar
 * geometry, and check link hit testing. The last test writes a sheet of one specimen in three
 * themes, side by side, to the specimen directory to be judged by eye.
 */
#include "Design/Brand/Brand.h"
#include "Markdown/MarkdownLayout.h"

#include <QDir>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

namespace qh {
namespace {

// The body font size every layout here uses; list items are measured half a point smaller.
constexpr qreal bodySize = 13;

// Parses the source into blocks and lays them out in one step; paper light is the default theme.
MarkdownLayout layout(const QString& markdown, qreal width, const DeckTheme& theme = DeckTheme::paperLight())
{
    return MarkdownLayout(MarkdownBlocks(markdown), theme, bodySize, width);
}

// The layout painted at a scale onto a transparent image with room to spare below it.
QImage painted(const MarkdownLayout& laid, qreal scale = 1, qreal spare = 40)
{
    // Width and height are rounded up after scaling so no pixel at a fractional edge is cut off.
    // The spare rows let paint that overruns the measured height show instead of being clipped.
    const QSize size(int(std::ceil(laid.width() * scale)), int(std::ceil((laid.height() + spare) * scale)));
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // Scaling the painter rather than the layout keeps measurements in logical units while the
    // image gains device pixels.
    painter.scale(scale, scale);
    laid.paint(painter, QPointF());
    return image;
}

bool rowIsEmpty(const QImage& image, int y)
{
    for (int x = 0; x < image.width(); ++x) {
        // Any non-zero alpha counts as ink, antialiased edges included.
        if (qAlpha(image.pixel(x, y)) != 0)
            return false;
    }
    return true;
}

// The bounds of the pixels close to a colour.
QRect boundsOf(const QImage& image, const QColor& color, int tolerance = 40)
{
    // Starts as a null rectangle; uniting it with each matching pixel grows it to their bounding
    // box, and it stays empty when nothing matches.
    QRect bounds;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Only nearly opaque pixels count, so faint fringes and translucent fills don't widen
            // the bounds; each channel may differ from the colour by up to tolerance.
            if (c.alpha() > 200 && std::abs(c.red() - color.red()) <= tolerance
                && std::abs(c.green() - color.green()) <= tolerance
                && std::abs(c.blue() - color.blue()) <= tolerance)
                bounds |= QRect(x, y, 1, 1);
        }
    }
    return bounds;
}

qreal lineHeight(const QFont& font)
{
    // The font's full height, ascent plus descent.
    return QFontMetricsF(font).height();
}

FontSpec bodyAt(qreal size)
{
    // Copies the paper light body font and changes only its size.
    FontSpec spec = DeckTheme::paperLight().bodyFont;
    spec.size = size;
    return spec;
}

TEST(MarkdownLayout, MeasuresHeadingsAndLinesWithTheFontsItPaints)
{
    // Items use a font half a point smaller than body text, so their line height differs.
    const qreal body = lineHeight(bodyAt(bodySize).font());
    const qreal item = lineHeight(bodyAt(bodySize - 0.5).font());
    // Expected heights add font line heights and fixed gaps: 5 between the lines of a paragraph,
    // 10 between blocks, space above a heading, and 13 for a rule. For example, two paragraphs
    // measure 2 × body + 10. An item with a continuation line measures one item line, the block
    // gap, then one body line.
    const struct {
        const char* markdown;
        qreal height;
    } cases[] = {
        { "", 0 }, { "one line", body }, { "two\nlines", 2 * body + 5 }, // line spacing only between lines
        { "# Title", 8 + lineHeight(Brand::display(24)) }, // space above the first block too
        { "## Title", 14 + lineHeight(Brand::display(18)) }, { "para\n\npara", 2 * body + 10 }, { "---", 13 },
        { "- a\n- b", 2 * item + 10 },
        { "- two\n  lines", item + 10 + body }, // the second line is a paragraph
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.markdown);
        // EXPECT_DOUBLE_EQ, because each height must be the exact sum, not an approximation.
        EXPECT_DOUBLE_EQ(layout(QString::fromUtf8(c.markdown), 300).height(), c.height);
    }
}

TEST(MarkdownLayout, PaintsNothingBelowItsMeasuredHeight)
{
    // The inputs stress the bottom edge. They cover wrapping styled text, headings, nested and
    // numbered lists, descenders and a code fence with an unwrapped line. They also cover a table,
    // a trailing rule, unclosed constructs, a 400-character word, a 60-cell table row and deep
    // indentation.
    const QString texts[] = {
        "Plain words that wrap over several lines at the narrower widths, with *emphasis*, **strong text**, "
        "`code`, ~~struck~~ and [a link](https://example.com).",
        "# Heading\n## Second\n### Third\nBody text with descenders: gjpqy.",
        "- one\n  - nested item that is long enough to wrap onto a second line\n1. first\n10) tenth",
        "> A quotation in italics that wraps gently across the width, with ygjq below the line.",
        "```\nlet x = 1\n\n    indented(y) // and a long line that never wraps at all, however narrow\n```",
        "|Name|Value|\n|---|---|\n|alpha|a cell with enough words to wrap|\n|beta|gjpqy|",
        "Text then a rule\n\n---",
        "*** **bold *italic `code` inside* across\nlines** _x_\n\n> q\n\n|a|\n\n```\nx",
        QString("- ") + QString(400, u'W'),
        "|" + QString("c|").repeated(60),
        "deep\n" + QString(200, u' ') + "- nested far",
    };
    for (const QString& text : texts) {
        // Each text is tried at four widths and two scales, so rounding at fractional heights
        // shows up.
        for (const qreal width : { 90.0, 180.0, 320.0, 600.0 }) {
            for (const qreal scale : { 1.0, 2.0 }) {
                SCOPED_TRACE(text.left(40).toStdString() + " at " + std::to_string(width) + " scale "
                    + std::to_string(scale));
                const MarkdownLayout laid = layout(text, width);
                const QImage image = painted(laid, scale);
                // The measured height in device pixels, rounded up; ink must stop above it.
                const int limit = int(std::ceil(laid.height() * scale));
                int lowest = -1;
                // Scans up from the image's foot and stops at the first row with ink; lowest stays
                // -1 when there is none.
                for (int y = image.height() - 1; y >= 0 && lowest < 0; --y) {
                    if (!rowIsEmpty(image, y))
                        lowest = y;
                }
                // ASSERT returns from the whole test at the first overrun, before the tighter
                // check below runs.
                ASSERT_LT(lowest, limit) << "height " << laid.height();
                // Nor is there empty room at the bottom beyond a line's descent.
                EXPECT_GT(lowest, limit - 8 * scale) << "height " << laid.height();
            }
        }
    }
}

TEST(MarkdownLayout, SetsTheBulletDotAboveTheFirstBaseline)
{
    // The bullet is compared with the baseline of the item font, one ascent below the layout's
    // top.
    const QFont item = bodyAt(bodySize - 0.5).font();
    const qreal baseline = QFontMetricsF(item).ascent();
    // Each nesting level is two leading spaces and should move the dot 18 units to the right.
    for (const int level : { 0, 1, 2 }) {
        SCOPED_TRACE(level);
        const QString markdown = QString(level * 2, u' ') + "- an item";
        // At four times scale the 6-unit dot spans 24 pixels, so dividing by 4 recovers its
        // logical bounds to within half a unit.
        const QImage image = painted(layout(markdown, 300), 4);
        // The bounds of the copper pixels are taken as the dot.
        const QRect dot = boundsOf(image, Brand::copper);
        ASSERT_FALSE(dot.isEmpty());
        const QRectF logical(dot.x() / 4.0, dot.y() / 4.0, dot.width() / 4.0, dot.height() / 4.0);
        EXPECT_NEAR(logical.left(), level * 18, 0.5);
        EXPECT_NEAR(logical.width(), 6, 0.5);
        EXPECT_NEAR(logical.height(), 6, 0.5);
        // The dot's bottom sits 2 units above the baseline.
        EXPECT_NEAR(logical.bottom(), baseline - 2, 0.5);
    }
}

TEST(MarkdownLayout, DrawsTheQuoteBarAlongTheWholeQuotation)
{
    const MarkdownLayout laid
        = layout("> A quotation long enough to run over three or four lines at this narrow width.", 160);
    const QImage image = painted(laid, 2);
    QColor bar = Brand::copper;
    // The bar is copper at 0.6 opacity, which is an alpha of 153 out of 255.
    bar.setAlphaF(0.6f);
    // The last device row inside the measured height, so the bar is checked at the top, the middle
    // and the foot.
    const int bottom = int(std::floor(laid.height() * 2)) - 1;
    for (const int y : { 0, bottom / 2, bottom }) {
        SCOPED_TRACE(y);
        for (const int x : { 0, 3 }) {
            const QColor seen = image.pixelColor(x, y);
            EXPECT_NEAR(seen.alpha(), 153, 2);
            EXPECT_NEAR(seen.red(), bar.red(), 2);
            EXPECT_NEAR(seen.green(), bar.green(), 2);
        }
        EXPECT_EQ(qAlpha(image.pixel(4, y)), 0); // the bar is two pixels wide
        EXPECT_EQ(qAlpha(image.pixel(27, y)), 0); // the text starts 14 pixels in
    }
    // A width of 160 must force at least three lines, so the three sampled rows really span the
    // quotation.
    EXPECT_GE(laid.height(), 3 * lineHeight(bodyAt(bodySize).font()));
}

TEST(MarkdownLayout, FindsOnlyLinksThatMayOpen)
{
    // One link that opens at the start and one file link further along, all on a single wide line.
    const MarkdownLayout laid
        = layout("[Open this](https://example.com/x) and [not this](file:///etc/passwd)", 600);
    // Half a body line down lands inside the only line of text.
    const qreal middle = lineHeight(bodyAt(bodySize).font()) / 2;
    EXPECT_EQ(laid.linkAt(QPointF(5, middle)), QUrl("https://example.com/x"));
    // Sweeping the whole line every 2 units shows that the file link's label never answers with
    // any address.
    for (qreal x = 0; x < 600; x += 2) {
        const QUrl url = laid.linkAt(QPointF(x, middle));
        EXPECT_TRUE(url.isEmpty() || url == QUrl("https://example.com/x")) << x;
    }
    // Forty units below the single line holds no link, and neither does the far right past the
    // text's end.
    EXPECT_TRUE(laid.linkAt(QPointF(5, middle + 40)).isEmpty());
    EXPECT_TRUE(laid.linkAt(QPointF(590, middle)).isEmpty());
}

// One source that uses every block and inline kind the layout handles, painted by the specimen
// test below.
const char* const specimen = R"(# A specimen of card text
Paragraphs keep their line breaks,
with *emphasis*, **strong words**, ***both***, `inline code`, ~~struck text~~ and a [link that opens](https://example.com). A [script link](javascript:alert(1)) and <b>HTML</b> stay plain; so do unmatched *stars, _underscores and [brackets.

## Second level heading
### Third level heading
- A bullet that wraps onto a second line to show the line spacing of items
  - nested one level
    - and two levels
1. Numbered as written
10) with a parenthesis
> A quotation keeps its copper bar however many lines it takes to say.

```swift
func deal(_ door: Door) -> Card {
    return dealer.next(door)  // never wrapped, clipped at the well
}
```
| Kind | Count | Note |
|---|---:|---|
| idea | 3 | kept on the table |
| question | 12 | **two** open |
---
The end.)";

TEST(MarkdownLayout, WritesASpecimenInThreeThemes)
{
    // Each theme lays out the same source, and the sheet is as tall as the tallest result.
    const DeckTheme* themes[] = { &DeckTheme::paperLight(), &DeckTheme::midnight(), &DeckTheme::playLight() };
    constexpr qreal column = 340;
    constexpr qreal margin = 24;
    QList<MarkdownLayout> layouts;
    qreal height = 0;
    for (const DeckTheme* theme : themes) {
        layouts.append(layout(QString::fromUtf8(specimen), column, *theme));
        height = std::max(height, layouts.last().height());
    }
    // Three columns, each the layout width plus a margin on both sides; with a 340 column and a 24
    // margin, each is 388 wide and the sheet 1164.
    const QSizeF sheet(3 * (column + 2 * margin), height + 2 * margin);
    QImage image((sheet * 2).toSize(), QImage::Format_ARGB32_Premultiplied);
    // The image has twice the pixels with a device pixel ratio of 2, so painting stays in logical
    // units.
    image.setDevicePixelRatio(2);
    {
        QPainter painter(&image);
        for (int i = 0; i < 3; ++i) {
            const qreal left = i * (column + 2 * margin);
            painter.fillRect(QRectF(left, 0, column + 2 * margin, sheet.height()), themes[i]->card);
            QColor edge = Qt::red;
            edge.setAlphaF(0.5f);
            // A thin translucent red line at each layout's measured height shows by eye whether
            // the content ends there.
            painter.fillRect(QRectF(left + margin, margin + layouts[i].height(), column, 0.5), edge);
            layouts[i].paint(painter, QPointF(left + margin, margin));
        }
    }
    // QH_SPECIMEN_DIR is a string macro joined to the file name by literal concatenation; the
    // folder is made first so save can write into it.
    ASSERT_TRUE(QDir().mkpath(QH_SPECIMEN_DIR));
    EXPECT_TRUE(image.save(QH_SPECIMEN_DIR "/markdown.png"));
}

} // namespace
} // namespace qh
