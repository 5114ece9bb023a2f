/*
 * A frameless line edit that, while its echo mode hides the text, answers input-method text
 * queries with empty strings and ignores the Cut shortcut.
 */
#include "Controls/EntryLine.h"

#include <QKeyEvent>

namespace qh {

EntryLine::EntryLine(QWidget* parent)
    : QLineEdit(parent)
{
    setFrame(false);
    setAttribute(Qt::WA_MacShowFocusRect, false);
}

QVariant EntryLine::inputMethodQuery(Qt::InputMethodQuery query) const
{
    if (masked()) {
        switch (query) {
        case Qt::ImSurroundingText:
        case Qt::ImCurrentSelection:
        case Qt::ImTextBeforeCursor:
        case Qt::ImTextAfterCursor:
            return QString();
        default:
            break;
        }
    }
    return QLineEdit::inputMethodQuery(query);
}

void EntryLine::keyPressEvent(QKeyEvent* event)
{
    if (masked() && event == QKeySequence::Cut) {
        // Accepting the event keeps it from reaching QLineEdit and from passing on to the parent.
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

} // namespace qh
