/*
 * Feeds mouse and key input to a MarkdownSelection. Every call passes the subclass's current
 * selectableLayout(), and mouse positions are moved into layout coordinates by subtracting
 * selectableOrigin(). Subclasses paint the text themselves and call paintSelectable() to lay the
 * wash over it.
 */
#include "Controls/SelectableMarkdown.h"

#include "Design/Brand/Brand.h"
#include "Markdown/MarkdownLayout.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace qh {

SelectableMarkdown::SelectableMarkdown(QWidget* parent)
    : QWidget(parent)
{
    // A click takes focus so that Ctrl+A and Ctrl+C reach keyPressEvent; Tab passes the widget by.
    setFocusPolicy(Qt::ClickFocus);
    setCursor(Qt::IBeamCursor);
}

QString SelectableMarkdown::selectedText() const
{
    return m_selection.selectedText(selectableLayout());
}

void SelectableMarkdown::clearSelection()
{
    m_selection.clear();
}

void SelectableMarkdown::paintSelectable(QPainter& painter, QPointF topLeft) const
{
    QColor wash = Brand::copper;
    wash.setAlphaF(0.3f);
    m_selection.paint(selectableLayout(), painter, topLeft, wash);
}

void SelectableMarkdown::mousePressEvent(QMouseEvent* event)
{
    // Other buttons go to QWidget untouched and leave the selection as it is.
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    setFocus(Qt::MouseFocusReason);
    m_selection.press(selectableLayout(), event->position() - selectableOrigin(), event->modifiers());
    update();
}

void SelectableMarkdown::mouseMoveEvent(QMouseEvent* event)
{
    // Repaints only when the drag reports that the selection changed.
    if (m_selection.drag(selectableLayout(), event->position() - selectableOrigin()))
        update();
}

void SelectableMarkdown::mouseReleaseEvent(QMouseEvent*)
{
    // Ends the drag without a repaint.
    m_selection.release();
}

void SelectableMarkdown::keyPressEvent(QKeyEvent* event)
{
    if (m_selection.key(selectableLayout(), *event)) {
        update();
        return;
    }
    // Keys the selection does not handle go to QWidget, so they can reach the parent.
    QWidget::keyPressEvent(event);
}

} // namespace qh
