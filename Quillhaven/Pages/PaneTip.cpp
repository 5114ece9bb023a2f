#include "Pages/PaneTip.h"

#include "Controls/HelpTip.h"

#include <QHelpEvent>

namespace qh {

bool PaneTip::answer(QWidget& widget, QEvent* event, const std::function<QString(QPointF at)>& textAt)
{
    if (event->type() != QEvent::ToolTip)
        return false;
    const auto* help = static_cast<QHelpEvent*>(event);
    HelpTip::answer(*help, textAt(help->pos()), &widget);
    return true;
}

} // namespace qh
