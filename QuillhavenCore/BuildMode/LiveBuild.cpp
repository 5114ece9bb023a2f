/*
 * Picks the latest action steps of a live build's run.
 */
#include "BuildMode/LiveBuild.h"

namespace qh {

QList<BuildStep> LiveBuild::recent() const
{
    QList<BuildStep> actions;
    for (const BuildStep& step : run.steps)
        if (step.kind != BuildStep::Kind::Message && step.kind != BuildStep::Kind::Plan)
            actions.append(step);
    // Order is kept: with five action steps, `mid(2)` returns the third to the fifth.
    return actions.size() <= 3 ? actions : actions.mid(actions.size() - 3);
}

} // namespace qh
