#pragma once

#include "Support/EnumCodec.h"

namespace qh {

// The verdict on a build run. Stored strictly: an unknown word fails the run.
enum class VerificationOutcome {
    Finished, // the run ended; nothing assessed yet
    Verified, // every check passed and together they name every criterion
    NeedsAttention, // the run did not end as done, or a check failed
    Unverified, // nothing failed, but some criterion was checked by nothing
};

inline constexpr std::pair<VerificationOutcome, const char*> verificationOutcomeWords[] = {
    { VerificationOutcome::Finished, "finished" },
    { VerificationOutcome::Verified, "verified" },
    { VerificationOutcome::NeedsAttention, "needsAttention" },
    { VerificationOutcome::Unverified, "unverified" },
};

template<>
inline constexpr EnumCodec<VerificationOutcome> enumCodec<VerificationOutcome> { verificationOutcomeWords };

// The word the person reads: "Finished", "Verified", "Needs attention", "Unverified".
QString verificationLabel(VerificationOutcome outcome);

} // namespace qh
