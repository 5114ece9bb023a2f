/*
 * Answers tooltip events by asking a callback for text at the pointer, then showing or hiding the
 * tip.
 */
#include "Pages/PaneTip.h"

#include <QHelpEvent>
#include <QToolTip>

namespace qh {

bool PaneTip::answer(QWidget& widget, QEvent* event, const std::function<QString(QPointF at)>& textAt)
{
    if (event->type() != QEvent::ToolTip)
        return false;
    const auto* help = static_cast<QHelpEvent*>(event);
    const QString text = textAt(help->pos());
    if (text.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(help->globalPos(), text, &widget);
    // Tooltip events count as handled even when the tip was hidden.
    return true;
}

} // namespace qh
