#include "App/AgentPrograms.h"

namespace qh {

AgentPrograms AgentPrograms::none()
{
    return {
        [](AgentKind) { return std::optional<QString>(); },
        [](AgentKind, const QString&, const QString&, const QString&) {
            return std::shared_ptr<const AIProvider>();
        },
    };
}

} // namespace qh
