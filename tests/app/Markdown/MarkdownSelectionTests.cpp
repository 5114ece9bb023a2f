/*
 * Checks the text model behind a laid-out Markdown document and the MarkdownSelection that works
 * on it. The layout gives a character count, the text between two offsets with blocks joined by
 * line feeds, and characterAt for hit testing. MarkdownSelection keeps an anchor and a cursor,
 * which press, drag and release move. It reacts to Ctrl+A and Ctrl+C through key and paints a wash
 * behind its range. Each selection call is passed the layout it acts on.
 */
#include "Markdown/MarkdownLayout.h"
#include "Markdown/MarkdownSelection.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

namespace qh {
namespace {

// Lays out at body size 13 in the paper light theme, 300 wide unless a test needs more room.
MarkdownLayout laidOut(const QString& markdown, qreal width = 300)
{
    return MarkdownLayout(MarkdownBlocks(markdown), DeckTheme::paperLight(), 13, width);
}

TEST(MarkdownSelection, CountsAndCopiesTextsJoinedByLineBreaks)
{
    const MarkdownLayout laid = laidOut("# Title\n\nSome **body** text\n\n- one\n- two");
    // Marks, heading syntax and list syntax add no characters; each block boundary counts as one
    // line feed.
    EXPECT_EQ(laid.characterCount(), int(QString("Title\nSome body text\none\ntwo").size()));
    EXPECT_EQ(laid.text(0, laid.characterCount()), "Title\nSome body text\none\ntwo");
    EXPECT_EQ(laid.text(laid.characterCount(), 0), "Title\nSome body text\none\ntwo"); // either order
    // Offsets 2 to 8 cross the heading's end: three letters, the joining line feed, then two
    // letters.
    EXPECT_EQ(laid.text(2, 8), "tle\nSo");
    EXPECT_EQ(laid.text(-5, 3), "Tit"); // clamped
    EXPECT_EQ(laidOut("").characterCount(), 0);
    EXPECT_EQ(laidOut("").text(0, 10), "");
    // A hard line break inside a paragraph copies as a line feed.
    const MarkdownLayout twoLines = laidOut("first\nsecond");
    EXPECT_EQ(twoLines.text(0, twoLines.characterCount()), "first\nsecond");
}

TEST(MarkdownSelection, HitTestFindsTheCharacterUnderAPointAndClampsOutside)
{
    // Wide enough that the first paragraph fits on one line.
    const MarkdownLayout laid = laidOut("Alpha beta gamma\n\nSecond paragraph", 400);
    const int first = int(QString("Alpha beta gamma").size());
    EXPECT_EQ(laid.characterAt(QPointF(-20, -20)), 0); // above: the start
    EXPECT_EQ(laid.characterAt(QPointF(0.5, 3)), 0);
    EXPECT_EQ(laid.characterAt(QPointF(390, 3)), first); // right of a line: its end
    EXPECT_EQ(laid.characterAt(QPointF(10, laid.height() + 50)), laid.characterCount()); // below: the end
    // In the gap between the paragraphs: the start of the second.
    const int middle = laid.characterAt(QPointF(60, 3));
    // x 60 falls among the first line's words, so the offset lies strictly inside the first
    // paragraph.
    EXPECT_GT(middle, 0);
    EXPECT_LT(middle, first);
    // Three units above the foot is inside the second paragraph; at x 0.5 that is its first
    // character, one past the first paragraph's end and its line feed.
    const int second = laid.characterAt(QPointF(0.5, laid.height() - 3));
    EXPECT_EQ(second, first + 1);
}

TEST(MarkdownSelection, AClickOnANumberedItemLandsInItsTextNotItsNumber)
{
    const MarkdownLayout laid = laidOut("1. first item");
    // The number's texts come first in reading order; a point over the item's words
    // lands inside them.
    const QString all = laid.text(0, laid.characterCount());
    // The number's text comes before the item's words in the copied string, so indexOf gives where
    // the words begin.
    const int itemStart = int(all.indexOf("first"));
    ASSERT_GE(itemStart, 0);
    // x 80 is well past the number, among the item's words.
    const int at = laid.characterAt(QPointF(80, 5));
    EXPECT_GT(at, itemStart);
}

TEST(MarkdownSelection, PressDragShiftClickSelectAllAndCopy)
{
    const MarkdownLayout laid = laidOut("Alpha beta gamma", 400);
    MarkdownSelection selection;
    // A plain press puts anchor and cursor on the same character, so nothing is selected yet.
    selection.press(laid, QPointF(0.5, 3), Qt::NoModifier);
    EXPECT_TRUE(selection.isEmpty());
    // drag returns whether the cursor moved to a different character.
    EXPECT_TRUE(selection.drag(laid, QPointF(390, 3)));
    EXPECT_FALSE(selection.drag(laid, QPointF(395, 3))); // the same character: nothing moved
    selection.release();
    EXPECT_FALSE(selection.drag(laid, QPointF(0, 3))); // the button is up
    // The selection outlives release, and the drag past the line's end took in the whole text.
    EXPECT_EQ(selection.selectedText(laid), "Alpha beta gamma");

    // Shift+click keeps the anchor and moves the far end.
    selection.press(laid, QPointF(0.5, 3), Qt::NoModifier);
    selection.release();
    const int middle = laid.characterAt(QPointF(60, 3));
    // With Shift held, press keeps the earlier anchor at 0 and moves only the cursor.
    selection.press(laid, QPointF(60, 3), Qt::ShiftModifier);
    selection.release();
    EXPECT_EQ(selection.anchor(), 0);
    EXPECT_EQ(selection.cursor(), middle);

    // The clipboard is seeded with known text so the test can tell whether a copy replaced it.
    QGuiApplication::clipboard()->setText("before");
    const QKeyEvent copy(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier);
    selection.clear();
    // key reports the shortcut as handled even when there is nothing to copy.
    EXPECT_TRUE(selection.key(laid, copy));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "before"); // nothing selected: left alone
    const QKeyEvent all(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier);
    EXPECT_TRUE(selection.key(laid, all));
    EXPECT_TRUE(selection.key(laid, copy));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "Alpha beta gamma");
    const QKeyEvent other(QEvent::KeyPress, Qt::Key_B, Qt::ControlModifier);
    // Other Ctrl letters are not handled, so a caller can pass them on.
    EXPECT_FALSE(selection.key(laid, other));
}

TEST(MarkdownSelection, PaintsTheWashBehindTheSelectedCharactersOnly)
{
    const MarkdownLayout laid = laidOut("Alpha beta gamma", 400);
    // A pure green wash is easy to tell apart from the white ground and the text.
    const QColor wash(0, 200, 0);
    QImage image(400, int(std::ceil(laid.height())), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    MarkdownSelection selection;
    selection.press(laid, QPointF(0.5, 3), Qt::NoModifier);
    // With the first character at offset 0, the drag ends about 40 units in, partway along the
    // line.
    selection.drag(laid, QPointF(laid.characterAt(QPointF(0, 0)) + 40, 3));
    selection.paint(laid, painter, QPointF(), wash);
    painter.end();
    int left = image.width();
    int right = -1;
    for (int x = 0; x < image.width(); ++x) {
        // Only exact wash pixels count, so text drawn over the wash and antialiased edges are left
        // out; the middle row crosses the line.
        if (image.pixelColor(x, image.height() / 2) == wash) {
            left = std::min(left, x);
            right = std::max(right, x);
        }
    }
    // The wash starts at the first character and ends near the drag point, not at the end of the
    // line.
    EXPECT_LE(left, 1);
    EXPECT_GT(right, 20);
    EXPECT_LT(right, 60);
}

} // namespace
} // namespace qh
