#include "Canvas/CanvasAccessible.h"

#include "Canvas/CanvasWidget.h"
#include "Model/Project.h"
#include "Session/OpenDeck.h"
#include "Session/SessionViewState.h"

namespace qh {

CanvasAccessible::CanvasAccessible(CanvasWidget* canvas)
    : QAccessibleWidget(canvas, QAccessible::Canvas, QStringLiteral("Canvas"))
{
}

CanvasWidget* CanvasAccessible::canvas() const
{
    return static_cast<CanvasWidget*>(widget());
}

int CanvasAccessible::childCount() const
{
    return int(canvas()->paintedCards().size());
}

QAccessibleInterface* CanvasAccessible::child(int index) const
{
    const QList<QUuid>& cards = canvas()->paintedCards();
    if (index < 0 || index >= cards.size())
        return nullptr;
    return canvas()->accessibleCard(cards[index]);
}

int CanvasAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    const auto* card = dynamic_cast<const CanvasCardAccessible*>(child);
    return card ? int(canvas()->paintedCards().indexOf(card->id())) : -1;
}

QAccessibleInterface* CanvasAccessible::childAt(int x, int y) const
{
    const std::optional<QUuid> card = canvas()->cardAt(canvas()->mapFromGlobal(QPoint(x, y)));
    return card && canvas()->paintedCards().contains(*card) ? canvas()->accessibleCard(*card) : nullptr;
}

CanvasCardAccessible::CanvasCardAccessible(CanvasWidget* canvas, const QUuid& id)
    : m_canvas(canvas)
    , m_id(id)
{
}

bool CanvasCardAccessible::isValid() const
{
    return m_canvas && m_canvas->deck().project().cards.contains(m_id);
}

QWindow* CanvasCardAccessible::window() const
{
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
        return m_canvas->accessibleLabel(m_id);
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
    const QRectF view = m_canvas->screenRectOf(m_id);
    return QRect(m_canvas->mapToGlobal(view.topLeft().toPoint()), view.size().toSize());
}

QAccessible::State CanvasCardAccessible::state() const
{
    QAccessible::State state;
    state.selectable = true;
    state.focusable = true;
    if (!isValid())
        return state;
    const OpenDeck& session = m_canvas->deck();
    state.selected = session.view().selection().contains(m_id);
    state.focused = session.view().focusID() == m_id;
    return state;
}

} // namespace qh
