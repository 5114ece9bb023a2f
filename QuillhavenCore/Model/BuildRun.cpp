/*
 * Builds a new run record from the fields known at launch, leaving its lists empty and every other
 * optional field absent until the run reports.
 */
#include "Model/BuildRun.h"

namespace qh {

BuildRun BuildRun::make(AgentKind agent, const QString& folder, const QString& instruction, Status status,
    const QDateTime& startedAt, const std::optional<QString>& resumedFrom,
    const std::optional<QString>& model, BuildAccess access)
{
    BuildRun run;
    run.agent = agent;
    run.folder = folder;
    run.instruction = instruction;
    run.status = status;
    run.startedAt = startedAt;
    run.resumedFrom = resumedFrom;
    run.model = model;
    run.access = access;
    return run;
}

} // namespace qh
