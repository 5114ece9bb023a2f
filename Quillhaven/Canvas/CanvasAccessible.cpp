/*
 * Shows the table to Qt accessibility as a canvas whose children are the cards painted in the last
 * frame, indexed in drawing order. Each card's interface answers every query by asking the table
 * anew. It holds the canvas through a QPointer and asks whether the deck still holds the card, so
 * a card that left the deck, or one whose canvas is gone, gives empty text and an empty rectangle,
 * and a state with only selectable and focusable set.
 */
#include "Canvas/CanvasAccessible.h"

#include <QWindow>

namespace qh {

CanvasAccessible::CanvasAccessible(QWidget* widget, const AccessibleTable& table)
    : QAccessibleWidget(widget, QAccessible::Canvas, QStringLiteral("Canvas"))
    , m_table(table)
{
}

int CanvasAccessible::childCount() const
{
    return int(m_table.paintedCards().size());
}

QAccessibleInterface* CanvasAccessible::child(int index) const
{
    const QList<QUuid>& cards = m_table.paintedCards();
    if (index < 0 || index >= cards.size())
        return nullptr;
    return m_table.accessibleCard(cards[index]);
}

int CanvasAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    // Any other interface gives -1, and so does a card not painted in the last frame.
    const auto* card = dynamic_cast<const CanvasCardAccessible*>(child);
    return card ? int(m_table.paintedCards().indexOf(card->id())) : -1;
}

QAccessibleInterface* CanvasAccessible::childAt(int x, int y) const
{
    // Qt passes global coordinates, so they are mapped into the widget first; only a card painted
    // in the last frame is returned, matching child and childCount.
    const std::optional<QUuid> card = m_table.cardAt(widget()->mapFromGlobal(QPoint(x, y)));
    return card && m_table.paintedCards().contains(*card) ? m_table.accessibleCard(*card) : nullptr;
}

CanvasCardAccessible::CanvasCardAccessible(QWidget* canvas, const AccessibleTable* table, const QUuid& id)
    : m_canvas(canvas)
    , m_table(table)
    , m_id(id)
{
}

bool CanvasCardAccessible::isValid() const
{
    return m_canvas && m_table->holdsCard(m_id);
}

QWindow* CanvasCardAccessible::window() const
{
    // The card belongs to the native window of the canvas's top-level widget.
    return m_canvas ? m_canvas->window()->windowHandle() : nullptr;
}

QAccessibleInterface* CanvasCardAccessible::parent() const
{
    return m_canvas ? QAccessible::queryAccessibleInterface(m_canvas.data()) : nullptr;
}

QString CanvasCardAccessible::text(QAccessible::Text kind) const
{
    if (!isValid())
        return {};
    switch (kind) {
    case QAccessible::Name:
        return m_table->accessibleLabel(m_id);
    case QAccessible::Help:
        return QStringLiteral("Double-click to open the card");
    default:
        return {};
    }
}

QRect CanvasCardAccessible::rect() const
{
    if (!isValid())
        return {};
    const QRectF view = m_table->screenRectOf(m_id);
    // The top-left is mapped to global coordinates and the size kept, both rounded to whole
    // points.
    return QRect(m_canvas->mapToGlobal(view.topLeft().toPoint()), view.size().toSize());
}

QAccessible::State CanvasCardAccessible::state() const
{
    QAccessible::State state;
    // A card is always reported as selectable and focusable, even when no longer valid.
    state.selectable = true;
    state.focusable = true;
    if (!isValid())
        return state;
    state.selected = m_table->isSelected(m_id);
    state.focused = m_table->isFocused(m_id);
    return state;
}

} // namespace qh
