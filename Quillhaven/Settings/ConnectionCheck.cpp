/*
 * Keeps one connection check for the Model pane: start runs the provider's ping on the lookup
 * pool's worker, and finish turns the outcome into a sentence. Start, clear and fail each first
 * cancel the running ping and add one to the started count, then set the testing flag and the
 * result and emit changed.
 */
#include "Settings/ConnectionCheck.h"

#include "App/LookupPool.h"

#include "Support/TaskRunner.h"

namespace qh {

ConnectionCheck::ConnectionCheck(QObject* parent)
    : QObject(parent)
{
}

ConnectionCheck::~ConnectionCheck()
{
    m_running.cancel();
}

void ConnectionCheck::start(std::shared_ptr<const AIProvider> provider, std::function<QString()> connected)
{
    m_running.cancel();
    ++m_newest;
    m_connected = std::move(connected);
    m_testing = true;
    m_result.reset();
    Q_EMIT changed();
    m_running = LookupPool::runner().runFor(
        this,
        [provider = std::move(provider)](const CancellationToken& token) {
            // With no provider the worker answers with a missing-key error, so testing still ends
            // through finish.
            return provider ? provider->ping(token)
                            : Expected<void, AIError>(Unexpected(AIError::missingKey()));
        },
        [this](const Expected<void, AIError>& outcome) { finish(outcome); });
}

void ConnectionCheck::clear()
{
    m_running.cancel();
    ++m_newest;
    m_testing = false;
    m_result.reset();
    Q_EMIT changed();
}

void ConnectionCheck::fail(const QString& sentence)
{
    m_running.cancel();
    ++m_newest;
    m_testing = false;
    m_ok = false;
    m_result = sentence;
    Q_EMIT changed();
}

QString ConnectionCheck::sentence(const Expected<void, AIError>& outcome, const QString& connected)
{
    if (outcome)
        return QStringLiteral("Connected to ") + connected;
    return outcome.error().headline() + QStringLiteral(". ") + outcome.error().detail();
}

void ConnectionCheck::finish(const Expected<void, AIError>& outcome)
{
    m_testing = false;
    m_ok = bool(outcome);
    // The name is read when the outcome arrives, not when the check began.
    m_result = sentence(outcome, m_connected ? m_connected() : QString());
    Q_EMIT changed();
}

} // namespace qh
