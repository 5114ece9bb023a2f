/*
 * Chooses the action buttons shown on a failed slot, based on the error kind and whether the app
 * is online.
 */
#include "Composer/SlotError.h"

namespace qh {

QList<SlotError::Offer> SlotError::offers(const AIError& error, bool online)
{
    using Kind = AIError::Kind;
    const Kind kind = error.kind();
    // Examples: MissingKey gives Open Settings (emphasized), Try again, Dismiss; Offline while
    // offline gives only Dismiss; Offline once back online gives Try again (emphasized) and
    // Dismiss.
    const bool settings = kind == Kind::ModelUnavailable || kind == Kind::NotSignedIn
        || kind == Kind::MissingKey || kind == Kind::InvalidKey;
    QList<Offer> offers;
    if (settings)
        offers.append({ Action::OpenSettings, QStringLiteral("Open Settings"), true });
    if (kind != Kind::Offline || online)
        offers.append({ Action::TryAgain, QStringLiteral("Try again"), !settings });
    offers.append({ Action::Dismiss, QStringLiteral("Dismiss"), false });
    return offers;
}

} // namespace qh
