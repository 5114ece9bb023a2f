/*
 * Updates the keyboard-focus flag from a focus event, ignoring window activation and popup moves
 * so the flag survives them.
 */
#include "Design/Paint/KeyboardFocus.h"

#include <QFocusEvent>

namespace qh {

void KeyboardFocus::follow(const QFocusEvent& event)
{
    const Qt::FocusReason reason = event.reason();
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
        return;
    m_on = event.gotFocus() && (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason);
}

} // namespace qh
