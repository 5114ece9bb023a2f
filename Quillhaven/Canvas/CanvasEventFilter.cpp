#include "Canvas/CanvasEventFilter.h"

#include "Canvas/CanvasInput.h"
#include "Pages/CanvasWebView.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QNativeGestureEvent>
#include <QPlainTextEdit>
#include <QPointingDevice>
#include <QTextEdit>
#include <QWheelEvent>

#include <algorithm>
#include <iterator>

namespace qh {

CanvasEventFilter::CanvasEventFilter(QWidget* canvas, CanvasInput& input)
    : QObject(canvas)
    , m_canvas(canvas)
    , m_input(input)
{
    qApp->installEventFilter(this);
}

bool CanvasEventFilter::takesText(const QWidget* widget)
{
    if (!widget)
        return false;
    if (qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QTextEdit*>(widget)
        || qobject_cast<const QPlainTextEdit*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget))
        return true;
    return widget->testAttribute(Qt::WA_InputMethodEnabled)
        && widget->inputMethodQuery(Qt::ImEnabled).toBool();
}

bool CanvasEventFilter::pageHoldsKeyboard()
{
    // A page hands the keys it doesn't use to the widget around it: they are the page's,
    // typed into it, and never the cards'.
    for (const QWidget* inside = QApplication::focusWidget(); inside; inside = inside->parentWidget())
        if (qobject_cast<const CanvasWebView*>(inside))
            return true;
    return false;
}

bool CanvasEventFilter::insidePage(QObject* watched)
{
    for (auto* inside = qobject_cast<QWidget*>(watched); inside; inside = inside->parentWidget())
        if (qobject_cast<const CanvasWebView*>(inside))
            return true;
    return false;
}

bool CanvasEventFilter::leftToWindow(const QKeyEvent& key)
{
    // Editing chords stay with the page: copying its text, undoing in its field.
    static const QKeySequence::StandardKey editing[] = { QKeySequence::Copy, QKeySequence::Cut,
        QKeySequence::Paste, QKeySequence::SelectAll, QKeySequence::Undo, QKeySequence::Redo };
    if (!(key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return false;
    return std::none_of(std::begin(editing), std::end(editing),
        [&key](QKeySequence::StandardKey each) { return key.matches(each); });
}

bool CanvasEventFilter::overCanvas(QObject* watched) const
{
    auto* widget = qobject_cast<QWidget*>(watched);
    return widget && (widget == m_canvas || m_canvas->isAncestorOf(widget));
}

bool CanvasEventFilter::inCanvasWindow(QObject* watched) const
{
    auto* widget = qobject_cast<QWidget*>(watched);
    return widget && m_canvas->isVisible() && widget->window() == m_canvas->window();
}

bool CanvasEventFilter::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride: {
        auto* key = static_cast<QKeyEvent*>(event);
        if (event->type() != QEvent::ShortcutOverride) {
            // The Alt key of every window reaches the cards.
            const bool held = key->key() == Qt::Key_Alt ? event->type() == QEvent::KeyPress
                                                        : bool(key->modifiers() & Qt::AltModifier);
            m_input.holdOption(held);
        }
        if (event->type() == QEvent::KeyRelease || !inCanvasWindow(watched))
            return false;
        if (pageHoldsKeyboard()) {
            // The page's own widgets never see the chord as a shortcut of theirs (they
            // would claim every one): unclaimed, it is the window's shortcut if it has one,
            // else it comes to the page as a key press.
            return event->type() == QEvent::ShortcutOverride && insidePage(watched) && leftToWindow(*key);
        }
        if (takesText(QApplication::focusWidget()))
            return false;
        const KeyPress press = KeyPress { key->key(), key->nativeScanCode(), key->modifiers(), key->text() };
        const CanvasKeyMap::Decision decision = m_input.decideKey(press);
        if (!decision.consumed || !CanvasKeyMap::operationExists(decision.row))
            return false;
        if (event->type() == QEvent::ShortcutOverride) {
            // Claim the key, so it comes as a key press rather than a shortcut.
            event->accept();
            return true;
        }
        return m_input.performKey(decision);
    }
    case QEvent::Wheel: {
        if (!overCanvas(watched))
            return false;
        auto* wheel = static_cast<QWheelEvent*>(event);
        // A live page the person engaged and clicked into scrolls itself.
        for (QObject* inside = watched; inside && inside != m_canvas; inside = inside->parent())
            if (const auto* page = qobject_cast<const CanvasWebView*>(inside))
                if (page->engaged() && page->clickedIn() && !(wheel->modifiers() & Qt::ControlModifier))
                    return false;
        CanvasPointer::Wheel record;
        record.angleDelta = wheel->angleDelta();
        record.pixelDelta = wheel->pixelDelta();
        record.touchpad = wheel->pointingDevice()
            && wheel->pointingDevice()->type() == QInputDevice::DeviceType::TouchPad;
        record.phase = wheel->phase();
        record.modifiers = wheel->modifiers();
        return m_input.handleWheel(record, m_canvas->mapFromGlobal(wheel->globalPosition()));
    }
    case QEvent::NativeGesture: {
        if (!overCanvas(watched))
            return false;
        auto* gesture = static_cast<QNativeGestureEvent*>(event);
        const QPointF at = m_canvas->mapFromGlobal(gesture->globalPosition());
        switch (gesture->gestureType()) {
        case Qt::ZoomNativeGesture:
            return m_input.handlePinch(gesture->value(), false, at);
        case Qt::EndNativeGesture:
            return m_input.handlePinch(0, true, at);
        case Qt::SmartZoomNativeGesture:
            return m_input.handleSmartZoom(at);
        default:
            return false;
        }
    }
    default:
        return false;
    }
}

} // namespace qh
