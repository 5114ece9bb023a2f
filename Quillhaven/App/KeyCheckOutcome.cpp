/*
 * The outcome is turned into the sentence shown under the key, checking the refusal before the
 * store failure and giving an empty string when neither is present.
 */
#include "App/KeyCheckOutcome.h"

namespace qh {

QString KeyCheckOutcome::sentence() const
{
    if (refusal) {
        if (refusal->kind() == AIError::Kind::InvalidKey)
            return QStringLiteral("OpenRouter didn't accept that key.");
        return refusal->headline() + QStringLiteral(". ") + refusal->detail();
    }
    if (storeFailure)
        return storeFailure->description();
    return {};
}

} // namespace qh
