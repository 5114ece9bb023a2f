/*
 * Gives each scope kind its display label.
 */
#include "Model/ContextScope.h"

namespace qh {

QString ContextScope::displayLabel() const
{
    switch (kind) {
    case Kind::Deck:
        break;
    case Kind::Path:
        return QStringLiteral("This path");
    case Kind::Run:
        return QStringLiteral("This run");
    }
    // Deck, and any value outside the three kinds, falls through to the deck label.
    return QStringLiteral("This deck");
}

} // namespace qh
