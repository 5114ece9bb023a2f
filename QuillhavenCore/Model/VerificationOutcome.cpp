/*
 * Turns each verification outcome into the label shown to the person.
 */
#include "Model/VerificationOutcome.h"

namespace qh {

QString verificationLabel(VerificationOutcome outcome)
{
    switch (outcome) {
    // Finished leaves the switch and takes the return below, which also covers any value outside
    // the enum.
    case VerificationOutcome::Finished:
        break;
    case VerificationOutcome::Verified:
        return QStringLiteral("Verified");
    case VerificationOutcome::NeedsAttention:
        return QStringLiteral("Needs attention");
    case VerificationOutcome::Unverified:
        return QStringLiteral("Unverified");
    }
    return QStringLiteral("Finished");
}

} // namespace qh
