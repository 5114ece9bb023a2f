/*
 * Builds the two texts of the failed-save alert: a headline naming the deck, and the session's
 * save error followed by the ways out.
 */
#include "App/AppPrompts.h"

namespace qh {

QString AppPrompts::saveFailureMessage(const QString& deckName)
{
    return QStringLiteral("“%1” couldn't be saved").arg(deckName);
}

QString AppPrompts::saveFailureDetail(const std::optional<QString>& saveError)
{
    return saveError.value_or(QString())
        + QStringLiteral(
            "\n\nYour work is still open. Retry saving, export a copy, or explicitly discard the "
            "unsaved changes.");
}

} // namespace qh
