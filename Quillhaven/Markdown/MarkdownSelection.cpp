/*
 * Keeps a selection as two character positions of a MarkdownLayout, an anchor and a cursor in
 * either order; the layout turns points into positions, positions into text, and paints the range.
 * press sets both ends, or only the cursor with Shift, and starts a drag that drag() follows until
 * release().
 */
#include "Markdown/MarkdownSelection.h"

#include "Markdown/MarkdownLayout.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>

#include <algorithm>

namespace qh {

void MarkdownSelection::press(const MarkdownLayout& layout, QPointF point, Qt::KeyboardModifiers modifiers)
{
    const int at = layout.characterAt(point);
    if (!modifiers.testFlag(Qt::ShiftModifier))
        m_anchor = at;
    m_cursor = at;
    m_dragging = true;
}

bool MarkdownSelection::drag(const MarkdownLayout& layout, QPointF point)
{
    if (!m_dragging)
        return false;
    const int at = layout.characterAt(point);
    // False when the point maps to the same position, so the caller can skip a repaint.
    if (at == m_cursor)
        return false;
    m_cursor = at;
    return true;
}

void MarkdownSelection::release()
{
    m_dragging = false;
}

bool MarkdownSelection::dragging() const
{
    return m_dragging;
}

void MarkdownSelection::selectAll(const MarkdownLayout& layout)
{
    m_anchor = 0;
    m_cursor = layout.characterCount();
}

void MarkdownSelection::clear()
{
    m_anchor = m_cursor = 0;
    m_dragging = false;
}

int MarkdownSelection::anchor() const
{
    return m_anchor;
}

int MarkdownSelection::cursor() const
{
    return m_cursor;
}

bool MarkdownSelection::isEmpty() const
{
    return m_anchor == m_cursor;
}

QString MarkdownSelection::selectedText(const MarkdownLayout& layout) const
{
    return layout.text(m_anchor, m_cursor);
}

bool MarkdownSelection::key(const MarkdownLayout& layout, const QKeyEvent& event)
{
    if (event.matches(QKeySequence::SelectAll)) {
        selectAll(layout);
        return true;
    }
    if (event.matches(QKeySequence::Copy)) {
        const QString text = selectedText(layout);
        if (!text.isEmpty())
            QGuiApplication::clipboard()->setText(text);
        return true;
    }
    return false;
}

void MarkdownSelection::paint(
    const MarkdownLayout& layout, QPainter& painter, QPointF topLeft, const QColor& wash) const
{
    // An invalid ink keeps the selected text in its own colours.
    layout.paint(painter, topLeft, m_anchor, m_cursor, wash, QColor());
}

} // namespace qh
