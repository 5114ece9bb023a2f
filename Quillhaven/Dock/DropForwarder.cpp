#include "Dock/DropForwarder.h"

#include "Canvas/CanvasDrops.h"

#include <QCoreApplication>
#include <QDragMoveEvent>
#include <QDropEvent>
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

bool DropForwarder::eventFilter(QObject* watched, QEvent* event)
{
    auto* from = qobject_cast<QWidget*>(watched);
    if (!from || !m_target)
        return QObject::eventFilter(watched, event);
    const auto mapped = [&](QPointF at) { return m_target->mapFromGlobal(from->mapToGlobal(at)); };
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (!drag->mimeData() || !CanvasDrops::accepts(*drag->mimeData())) {
            drag->ignore();
            return true;
        }
        const QPointF at = mapped(drag->position());
        if (event->type() == QEvent::DragEnter) {
            QDragEnterEvent forwarded(
                at.toPoint(), drag->possibleActions(), drag->mimeData(), drag->buttons(), drag->modifiers());
            QCoreApplication::sendEvent(m_target, &forwarded);
        } else {
            QDragMoveEvent forwarded(
                at.toPoint(), drag->possibleActions(), drag->mimeData(), drag->buttons(), drag->modifiers());
            QCoreApplication::sendEvent(m_target, &forwarded);
        }
        drag->acceptProposedAction();
        return true;
    }
    case QEvent::DragLeave: {
        QDragLeaveEvent forwarded;
        QCoreApplication::sendEvent(m_target, &forwarded);
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        QDropEvent forwarded(mapped(drop->position()), drop->possibleActions(), drop->mimeData(),
            drop->buttons(), drop->modifiers());
        QCoreApplication::sendEvent(m_target, &forwarded);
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
