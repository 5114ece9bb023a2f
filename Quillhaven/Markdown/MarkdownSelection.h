#pragma once

#include <QColor>
#include <QPointF>

class QKeyEvent;
class QPainter;

namespace qh {

class MarkdownLayout;

// A selection in a MarkdownLayout for the widget that shows it: the widget hands on its
// mouse and key events with points given from the layout's top left corner, and paints
// through it. A press starts a selection (with Shift it moves the far end of the current
// one), a drag moves that end, Ctrl+A selects everything and Ctrl+C copies the selected
// text to the clipboard as plain text. The layout is passed to each call, so a widget
// that lays its text out again keeps its selection; positions past the end are clamped.
class MarkdownSelection {
public:
    void press(const MarkdownLayout& layout, QPointF point, Qt::KeyboardModifiers modifiers);
    // Moves the far end while the button that pressed is down; false when nothing moved.
    bool drag(const MarkdownLayout& layout, QPointF point);
    void release();
    bool dragging() const;

    void selectAll(const MarkdownLayout& layout);
    void clear();

    int anchor() const;
    int cursor() const;
    bool isEmpty() const;
    QString selectedText(const MarkdownLayout& layout) const;

    // Ctrl+A and Ctrl+C (the standard Select All and Copy keys); true when the event was
    // one of them. Copying an empty selection leaves the clipboard alone.
    bool key(const MarkdownLayout& layout, const QKeyEvent& event);

    // The layout painted with the selection on a wash of the given colour.
    void paint(const MarkdownLayout& layout, QPainter& painter, QPointF topLeft, const QColor& wash) const;

private:
    int m_anchor = 0;
    int m_cursor = 0;
    bool m_dragging = false;
};

} // namespace qh
