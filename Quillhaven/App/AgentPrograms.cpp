#include "App/AgentPrograms.h"

#include "Providers/AgentCLIProvider.h"
#include "Providers/AgentLocator.h"

#include <QThreadPool>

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

AgentPrograms AgentPrograms::installed()
{
    // The first read of the login shell's PATH can take seconds; it must not fall to the
    // main thread's first lookup.
    QThreadPool::globalInstance()->start([] { AgentLocator::loginPath(); });
    return {
        [](AgentKind kind) { return AgentLocator::find(kind); },
        &AgentPrograms::makeAgentProvider,
    };
}

std::shared_ptr<const AIProvider> AgentPrograms::makeAgentProvider(
    AgentKind kind, const QString& program, const QString& model, const QString& reasoningEffort)
{
    return std::make_shared<AgentCLIProvider>(kind, program,
        model.trimmed().isEmpty() ? std::nullopt : std::optional<QString>(model), reasoningEffort);
}

} // namespace qh
