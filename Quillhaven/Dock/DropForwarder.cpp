/*
 * Filters drag events on watched widgets and replays each as a fresh event, positioned in the
 * target's coordinates, straight into the target, then answers the original from it. m_forwarding
 * stays set through the replay, so an event the filter meets meanwhile passes through instead of
 * looping. Once the target is gone, everything passes.
 */
#include "Dock/DropForwarder.h"

#include "Canvas/CanvasDrops.h"

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QScopedValueRollback>
#include <QWidget>

namespace qh {

DropForwarder::DropForwarder(QWidget* target, QObject* parent)
    : QObject(parent)
    , m_target(target)
{
}

void DropForwarder::watch(QWidget* widget)
{
    widget->setAcceptDrops(true);
    widget->installEventFilter(this);
}

void DropForwarder::deliver(QEvent& event)
{
    // Straight to the table: the application would hand a drag's later events to the
    // widget that took its entry, which is the band.
    static_cast<QObject*>(m_target.data())->event(&event);
}

bool DropForwarder::eventFilter(QObject* watched, QEvent* event)
{
    auto* from = qobject_cast<QWidget*>(watched);
    // An event on its way to the target passes by untouched.
    if (!from || !m_target || from == m_target || m_forwarding)
        return QObject::eventFilter(watched, event);
    // Rolled back on every return, so the flag never stays set.
    const QScopedValueRollback<bool> forwarding(m_forwarding, true);
    const auto mapped = [&](QPointF at) { return m_target->mapFromGlobal(from->mapToGlobal(at)); };
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        // A drag the canvas wouldn't take is refused and swallowed here, so the watched widget
        // doesn't handle it itself.
        if (!drag->mimeData() || !CanvasDrops::accepts(*drag->mimeData())) {
            drag->ignore();
            return true;
        }
        const QPointF at = mapped(drag->position());
        if (event->type() == QEvent::DragEnter) {
            QDragEnterEvent forwarded(
                at.toPoint(), drag->possibleActions(), drag->mimeData(), drag->buttons(), drag->modifiers());
            deliver(forwarded);
        } else {
            QDragMoveEvent forwarded(
                at.toPoint(), drag->possibleActions(), drag->mimeData(), drag->buttons(), drag->modifiers());
            deliver(forwarded);
        }
        // The original is accepted whatever the target answered, so the watched widget keeps
        // receiving moves and the drop.
        drag->acceptProposedAction();
        return true;
    }
    case QEvent::DragLeave: {
        QDragLeaveEvent forwarded;
        deliver(forwarded);
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        QDropEvent forwarded(mapped(drop->position()), drop->possibleActions(), drop->mimeData(),
            drop->buttons(), drop->modifiers());
        deliver(forwarded);
        // The drop's outcome, and its action when taken, goes back to the source through the
        // original event.
        drop->setAccepted(forwarded.isAccepted());
        if (forwarded.isAccepted())
            drop->setDropAction(forwarded.dropAction());
        return true;
    }
    default:
        return QObject::eventFilter(watched, event);
    }
}

} // namespace qh
