#include "Controls/CompletionClicks.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QWindow>

namespace qh {

CompletionClicks::CompletionClicks(QWidget* field, QObject* parent)
    : QObject(parent)
    , m_field(field)
{
}

void CompletionClicks::install(QWidget* root)
{
    if (!root)
        return;
    for (QLineEdit* field : root->findChildren<QLineEdit*>()) {
        QCompleter* completer = field->completer();
        if (!completer || !completer->popup())
            continue;
        QAbstractItemView* list = completer->popup();
        // Installed after the completer's own filter, so it sees the click first.
        list->installEventFilter(new CompletionClicks(field, list));
    }
}

bool CompletionClicks::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::MouseButtonPress)
        return false;
    auto* list = qobject_cast<QWidget*>(watched);
    const auto* press = static_cast<QMouseEvent*>(event);
    const QPointF global = press->globalPosition();
    if (!list || !list->isVisible() || list->rect().contains(list->mapFromGlobal(global).toPoint()))
        return false;
    // Only a click within the field's own window is passed on; elsewhere the list closes as
    // it always does.
    QWidget* window = m_field ? m_field->window() : nullptr;
    QWindow* handle = window ? window->windowHandle() : nullptr;
    if (!handle || !window->rect().contains(window->mapFromGlobal(global).toPoint()))
        return false;
    // Qt's own replay of a closing click is off: the click is delivered here, once.
    list->setAttribute(Qt::WA_NoMouseReplay);
    list->hide();
    list->setAttribute(Qt::WA_NoMouseReplay, false);
    // Sent through the window, as a press from the desktop comes, so the widget under the
    // pointer takes it and the release that follows goes to the same widget.
    const QPointF local = handle->mapFromGlobal(global);
    QMouseEvent again(QEvent::MouseButtonPress, local, local, global, press->button(), press->buttons(),
        press->modifiers());
    QCoreApplication::sendEvent(handle, &again);
    return true;
}

} // namespace qh
