#include "App/AgentPrograms.h"

#include "Providers/AgentCLIProvider.h"
#include "Providers/AgentLocator.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

namespace qh {

AgentPrograms AgentPrograms::none()
{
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
    QPointer<QObject> receiver(context);
    QThreadPool::globalInstance()->start([receiver, known = std::move(known)] {
        AgentLocator::loginPath();
        if (!receiver || !known)
            return;
        QMetaObject::invokeMethod(
            receiver.data(),
            [receiver, known] {
                if (receiver)
                    known();
            },
            Qt::QueuedConnection);
    });
    return {
        [](AgentKind kind) {
            const auto path = AgentLocator::knownLoginPath();
            return AgentLocator::find(
                kind, {}, path.value_or(AgentLocator::fallbackFolders().join(QLatin1Char(':'))));
        },
        &AgentPrograms::makeAgentProvider,
        [](QObject* context, std::function<void()> done) {
            // A program installed since was put on a PATH the shell's files may only now name.
            AgentLocator::forgetLoginPath();
            QPointer<QObject> receiver(context);
            QThreadPool::globalInstance()->start([receiver, done = std::move(done)] {
                AgentLocator::loginPath();
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(),
                    [receiver, done] {
                        if (receiver && done)
                            done();
                    },
                    Qt::QueuedConnection);
            });
        },
    };
}

std::shared_ptr<const AIProvider> AgentPrograms::makeAgentProvider(
    AgentKind kind, const QString& program, const QString& model, const QString& reasoningEffort)
{
    return std::make_shared<AgentCLIProvider>(kind, program,
        model.trimmed().isEmpty() ? std::nullopt : std::optional<QString>(model), reasoningEffort);
}

} // namespace qh
