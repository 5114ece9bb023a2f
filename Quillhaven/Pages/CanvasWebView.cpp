/*
 * Keeps an embedded web view, and every child widget the engine adds, transparent to the mouse
 * until it is engaged, while an event filter on each child decides what gets through. Wheel and
 * pinch events go to the parent widget unless the person has clicked into an engaged page. The
 * keyboard enters only by a click and is handed back on disengaging. personClicked reports a press
 * or release within the last second.
 */
#include "Pages/CanvasWebView.h"

#include <QApplication>
#include <QChildEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QWheelEvent>

namespace qh {

CanvasWebView::CanvasWebView(QWidget* parent)
    : QWebEngineView(parent)
{
    // Starts transparent to the mouse, as when disengaged.
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
    setFocusPolicy(Qt::ClickFocus);
}

void CanvasWebView::setEngaged(bool engaged)
{
    // Focus is moved out while the view is still engaged, before the view turns transparent.
    if (m_engaged && !engaged && holdsKeyboard())
        giveKeyboardBack();
    m_engaged = engaged;
    // A later engagement must see a fresh click before the page takes wheel scrolling.
    if (!engaged)
        m_clickedIn = false;
    setAttribute(Qt::WA_TransparentForMouseEvents, !engaged);
    // findChildren searches recursively, so engine widgets at any depth follow the engaged state.
    for (QWidget* child : findChildren<QWidget*>()) {
        child->setAttribute(Qt::WA_TransparentForMouseEvents, !engaged);
        child->setFocusPolicy(Qt::ClickFocus);
    }
}

bool CanvasWebView::holdsKeyboard() const
{
    const QWidget* focus = QApplication::focusWidget();
    return focus && (focus == this || isAncestorOf(focus));
}

void CanvasWebView::giveKeyboardBack()
{
    // To the nearest holder of the keyboard around the page: the table.
    QWidget* focus = QApplication::focusWidget();
    // Walks up the parent chain and focuses the first ancestor that accepts focus; if none does,
    // the widget that held focus loses it.
    for (QWidget* around = parentWidget(); around; around = around->parentWidget())
        if (around->focusPolicy() != Qt::NoFocus) {
            around->setFocus(Qt::OtherFocusReason);
            return;
        }
    if (focus)
        focus->clearFocus();
}

bool CanvasWebView::personClicked() const
{
    // True only while engaged and within 1000 ms of the last press or release inside the page.
    return m_engaged && m_pressed.isValid() && m_pressed.elapsed() < 1000;
}

bool CanvasWebView::event(QEvent* event)
{
    // ChildPolished can arrive many times for one child; watch copes with repeats.
    if (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildPolished)
        watch(static_cast<QChildEvent*>(event)->child());
    return QWebEngineView::event(event);
}

void CanvasWebView::watch(QObject* child)
{
    if (!child || !child->isWidgetType())
        return;
    // Removing first leaves one filter per child however often it is watched.
    child->removeEventFilter(this);
    child->installEventFilter(this);
    auto* widget = static_cast<QWidget*>(child);
    widget->setAttribute(Qt::WA_TransparentForMouseEvents, !m_engaged);
    // The keyboard goes into the page only by a click into it: neither Tab nor the
    // window coming to the front puts it there, away from the table's keys.
    widget->setFocusPolicy(Qt::ClickFocus);
}

bool CanvasWebView::passOn(QWidget* from, QEvent* event)
{
    QWidget* behind = parentWidget();
    // With no parent the event is simply swallowed.
    if (!behind)
        return true;
    if (event->type() == QEvent::Wheel) {
        const auto* wheel = static_cast<QWheelEvent*>(event);
        const QPointF at = from->mapTo(behind, wheel->position());
        // The copy carries the position mapped into the parent's coordinates and keeps all the
        // other wheel fields.
        QWheelEvent copy(at, wheel->globalPosition(), wheel->pixelDelta(), wheel->angleDelta(),
            wheel->buttons(), wheel->modifiers(), wheel->phase(), wheel->inverted(), wheel->source());
        QCoreApplication::sendEvent(behind, &copy);
    } else if (event->type() == QEvent::NativeGesture) {
        const auto* gesture = static_cast<QNativeGestureEvent*>(event);
        const QPointF at = from->mapTo(behind, gesture->position());
        QNativeGestureEvent copy(gesture->gestureType(), gesture->pointingDevice(), gesture->fingerCount(),
            at, at, gesture->globalPosition(), gesture->value(), gesture->delta());
        QCoreApplication::sendEvent(behind, &copy);
    }
    // The original is always consumed, so the page never scrolls or zooms by it.
    return true;
}

bool CanvasWebView::eventFilter(QObject* watched, QEvent* event)
{
    auto* from = qobject_cast<QWidget*>(watched);
    if (!from)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        // Disengaged, presses are eaten here as well as made transparent, so none reach the page.
        if (!m_engaged)
            return true;
        m_clickedIn = true;
        m_pressed.start();
        return false;
    case QEvent::MouseButtonRelease:
        if (m_engaged)
            m_pressed.start();
        // Engaged, the release also restarts the timer; disengaged, it is swallowed.
        return !m_engaged;
    case QEvent::Wheel: {
        const auto* wheel = static_cast<QWheelEvent*>(event);
        // The page scrolls only after a click into it while engaged; Ctrl+wheel always goes to the
        // parent.
        if (m_engaged && m_clickedIn && !(wheel->modifiers() & Qt::ControlModifier))
            return false;
        return passOn(from, event);
    }
    case QEvent::NativeGesture:
        return passOn(from, event);
    default:
        return false;
    }
}

} // namespace qh
