/*
 * Builds the hooks the settings use to reach agent programs: one set that finds nothing and makes
 * nothing, and one that looks programs up through the login shell's PATH. That PATH is read on a
 * thread-pool worker, both at creation and whenever relearn is called. Lookups never wait for it:
 * they use whatever PATH is already known and otherwise the usual folders. Completion callbacks
 * return through a mailbox tied to the caller's context object.
 */
#include "App/AgentPrograms.h"

#include "Providers/AgentCLIProvider.h"
#include "Providers/AgentLocator.h"
#include "Support/TaskMailbox.h"

#include <QThreadPool>

namespace qh {

AgentPrograms AgentPrograms::none()
{
    // The relearn member is left empty, since there is nothing to read again.
    return {
        [](AgentKind) { return std::optional<QString>(); },
        [](AgentKind, const QString&, const QString&, const QString&) {
            return std::shared_ptr<const AIProvider>();
        },
        {},
    };
}

AgentPrograms AgentPrograms::installed(QObject* context, std::function<void()> known)
{
    // The first read of the login shell's PATH can take seconds; no lookup waits for it.
    auto box = std::make_shared<const TaskMailbox>(context);
    QThreadPool::globalInstance()->start([box, known = std::move(known)] {
        // Called for its side effect: once it returns, knownLoginPath() has an answer for later
        // lookups.
        AgentLocator::loginPath();
        if (known)
            box->post(known);
    });
    return {
        [](AgentKind kind) {
            // Empty until a worker's read finishes; meanwhile the fallback folders are joined with
            // colons into a PATH-style list.
            const auto path = AgentLocator::knownLoginPath();
            return AgentLocator::find(
                kind, {}, path.value_or(AgentLocator::fallbackFolders().join(QLatin1Char(':'))));
        },
        &AgentPrograms::makeAgentProvider,
        [](QObject* context, std::function<void()> done) {
            // A program installed since was put on a PATH the shell's files may only now name.
            AgentLocator::forgetLoginPath();
            auto box = std::make_shared<const TaskMailbox>(context);
            QThreadPool::globalInstance()->start([box, done = std::move(done)] {
                AgentLocator::loginPath();
                if (done)
                    box->post(done);
            });
        },
    };
}

std::shared_ptr<const AIProvider> AgentPrograms::makeAgentProvider(
    AgentKind kind, const QString& program, const QString& model, const QString& reasoningEffort)
{
    // A model that is blank after trimming becomes nullopt, leaving the program's own default; any
    // other model is passed on untrimmed.
    return std::make_shared<AgentCLIProvider>(kind, program,
        model.trimmed().isEmpty() ? std::nullopt : std::optional<QString>(model), reasoningEffort);
}

} // namespace qh
