/*
 * Runs a key check in two stages: first a ping through a chat-completions provider on the object's
 * own pool, then, back on this object, a store of the accepted key through the preferences. Each
 * check gets a number in m_checks from `check` until its outcome is applied. So `checking()`
 * covers both the ping and the key store's answer, and `stop()` cancels whatever is still pinging.
 */
#include "App/OpenRouterKeyCheck.h"

#include "App/Preferences.h"
#include "Providers/ChatCompletionsProvider.h"

namespace qh {

OpenRouterKeyCheck::OpenRouterKeyCheck(Preferences& prefs, QObject* parent)
    : QObject(parent)
    , m_prefs(prefs)
{
}

OpenRouterKeyCheck::~OpenRouterKeyCheck()
{
    stop();
}

void OpenRouterKeyCheck::stop()
{
    for (const CancellationToken& token : std::as_const(m_checks))
        token.cancel();
    m_pool.waitForDone();
}

bool OpenRouterKeyCheck::check(const QString& key, QObject* receiver,
    std::function<void(const KeyCheckOutcome&)> done, std::function<void()> ready)
{
    const QString trimmed = key.trimmed();
    if (trimmed.isEmpty())
        return false;
    // The model sent with the ping is the ordinary model chosen in the preferences at the moment
    // of asking.
    const ProviderConfig config(ProviderConfig::Kind::OpenRouter, m_endpoint.base, trimmed, m_prefs.model());
    const HttpLimits limits = m_endpoint.limits;
    const quint64 check = m_next++;
    const CancellationToken token;
    m_checks.insert(check, token);
    const Asked asked { QPointer<QObject>(receiver), std::move(done), std::move(ready) };
    // The ping runs with copies of the config, limits and token, so it touches nothing of this
    // object off its thread.
    m_pool.runFor(
        this, [config, limits, token] { return ChatCompletionsProvider(config, limits).ping(token); },
        [this, check, trimmed, asked](
            Expected<void, AIError> pinged) { finish(check, trimmed, std::move(pinged), asked); });
    return true;
}

void OpenRouterKeyCheck::finish(
    quint64 check, const QString& key, Expected<void, AIError> pinged, const Asked& asked)
{
    m_checks.remove(check);
    const auto tell = [asked](const KeyCheckOutcome& outcome) {
        if (asked.receiver && asked.done)
            asked.done(outcome);
        if (outcome.succeeded() && asked.ready)
            asked.ready();
    };
    if (!pinged) {
        AIError error = pinged.error();
        // A service that echoes what it was sent must not show the key.
        if (error.kind() == AIError::Kind::Server && error.payload().contains(key))
            error = AIError::server(QString(error.payload()).replace(key, QStringLiteral("…")));
        KeyCheckOutcome outcome;
        outcome.refusal = error;
        tell(outcome);
        return;
    }
    // Still a check on its way until the key store has answered.
    m_checks.insert(check, CancellationToken());
    // Only a successful ping reaches here; a failed ping never touches the stored key, the
    // provider or the agent choice.
    m_prefs.setOpenRouterKey(key, [this, check, tell](const Expected<void, KeychainError>& stored) {
        m_checks.remove(check);
        KeyCheckOutcome outcome;
        if (!stored) {
            outcome.storeFailure = stored.error();
        } else {
            m_prefs.setProviderKind(ProviderConfig::Kind::OpenRouter);
            m_prefs.setAgentKind(std::nullopt);
        }
        tell(outcome);
    });
}

} // namespace qh
