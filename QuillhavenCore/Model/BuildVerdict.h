#pragma once

#include "Model/BuildRun.h"

namespace qh {

// The verdict on a build run, from its status, its acceptance checks and its goal's
// criteria. Evidence an agent attached never enters it.
namespace BuildVerdict {

// Never Finished: a run that did not end done, or any failed check, needs attention;
// without checks, or with one that could not be made, the run is unverified; otherwise it is verified when
// the checks together name every criterion (compared after Unicode normalisation).
VerificationOutcome assess(
    BuildRun::Status status, const QList<BuildCheck>& checks, const QList<QString>& criteria);

// What every reader shows: failed or stopped runs need attention, else the stored
// verdict, else the assessed one.
VerificationOutcome effective(const BuildRun& run);

} // namespace BuildVerdict
} // namespace qh
