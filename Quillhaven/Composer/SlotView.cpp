#include "Composer/SlotView.h"

#include <QStringList>

namespace qh {

SlotView::Look SlotView::look(const PendingSlot& slot)
{
    if (!slot.error)
        return Look::WaitingBack;
    return slot.showsError ? Look::ErrorFace : Look::StillBack;
}

std::optional<QString> SlotView::note(const PendingSlot& slot)
{
    QStringList parts;
    if (slot.deep)
        parts.append(QStringLiteral("Thinking harder"));
    if (slot.link)
        parts.append(QStringLiteral("Reading the link"));
    else if (slot.web)
        parts.append(QStringLiteral("Reading the web"));
    if (parts.isEmpty())
        return std::nullopt;
    return parts.join(QStringLiteral(" · "));
}

} // namespace qh
