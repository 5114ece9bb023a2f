#pragma once

#include "Design/Theme/DeckTheme.h"
#include "Markdown/MarkdownBlocks.h"

#include <QPointF>
#include <QUrl>

#include <memory>

class QPainter;

namespace qh {

// Parsed Markdown set for one width in a theme: every block placed and every text
// broken into lines once, so that measuring and painting read the same geometry and
// the painted height is exactly height(). Card faces measure it headless and paint it
// into cached images; a copy shares the laid-out text, so paint a layout from one
// thread at a time.
//
// Blocks stand 10 pixels apart. Headings have their space above even as the first
// block: h1 and h2 in the display face, h3 in the tracked semibold interface face.
// Paragraphs are set in the theme's body font at bodySize with 5 pixels between lines
// (none above the first or below the last); items follow a copper dot or their number,
// quotations a copper bar; code is never wrapped and is clipped to its rounded well;
// tables go row by row under hairlines; rules are hairlines.
class MarkdownLayout {
public:
    MarkdownLayout();
    MarkdownLayout(const MarkdownBlocks& blocks, const DeckTheme& theme, qreal bodySize, qreal width);
    // The same with another space between the lines of a paragraph (card faces set their
    // body at 3.5, or at the pitch of their ruled lines).
    MarkdownLayout(const MarkdownBlocks& blocks, const DeckTheme& theme, qreal bodySize, qreal width,
        qreal paragraphLineSpacing);

    qreal width() const;
    qreal height() const;

    // Paints with the top left corner at topLeft; leaves the painter as it was.
    void paint(QPainter& painter, QPointF topLeft) const;
    // The same with the characters from selectionStart up to selectionEnd (character
    // positions, either order) drawn on the selection colour, in the selection's ink when
    // that is valid.
    void paint(QPainter& painter, QPointF topLeft, int selectionStart, int selectionEnd,
        const QColor& selection, const QColor& selectionInk) const;

    // Every text of the layout counts its characters in reading order, one position
    // more after each text for the line break that joins it to the next in a copy.
    int characterCount() const;
    // The character position nearest a point given from the top left corner: inside a
    // line the cursor position under the point, left or right of a line its start or end,
    // between texts the start of the next one, above everything 0 and below everything
    // characterCount().
    int characterAt(QPointF point) const;
    // The plain text between two character positions (either order), texts joined by
    // line breaks.
    QString text(int start, int end) const;

    // Paints as paint() does, drawing only the lines of text whose middle lies in `visible` (in the
    // painter's coordinates), each whole: what a page of a long document shows, so that
    // pages that meet between lines share none.
    void paintLines(QPainter& painter, QPointF topLeft, const QRectF& visible) const;

    // The address of the link under a point given from the top left corner; empty when
    // there is none. Only addresses that may be opened are ever links.
    QUrl linkAt(QPointF point) const;

private:
    void paintPieces(QPainter& painter, QPointF topLeft, const QRectF& visible, int selectionStart,
        int selectionEnd, const QColor& selection, const QColor& selectionInk) const;
    struct Data;
    std::shared_ptr<const Data> d;
};

} // namespace qh
