#include "BuildMode/BuildProcess.h"

#include "Providers/AgentLocator.h"

namespace qh {

QMap<QString, QString> BuildProcess::environment(const QMap<QString, QString>& extra)
{
    // The agent programs' discovery needs the same environment from a lower layer.
    return AgentLocator::childEnvironment(extra);
}

} // namespace qh
