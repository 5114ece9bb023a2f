#pragma once

#include "Providers/AIProvider.h"
#include "Providers/ChatFailureMapper.h"
#include "Providers/HttpExchange.h"
#include "Providers/ProviderConfig.h"

namespace qh {

// Carries requests to OpenRouter or any OpenAI-compatible chat-completions endpoint (a
// local model server included). Every request first asks for output constrained by its
// JSON schema; an endpoint that refuses that gets exactly one plain attempt with the
// schema written into the system text. With a partial-text callback the reply streams
// and the callback gets the text so far, at most once per 50 ms plus a final call.
//
// The key is sent only where nobody else can read it: over https, or over plain http to
// this computer. The value holds no state between calls; calls may run concurrently.
class ChatCompletionsProvider final : public AIProvider {
public:
    explicit ChatCompletionsProvider(ProviderConfig config, HttpLimits limits = {});

    const ProviderConfig& config() const { return m_config; }

    using AIProvider::complete;
    Expected<QString, AIError> complete(const AIRequest& request, const PartialTextCallback& onPartial,
        const CancellationToken& token) const override;

    // The connection check: a tiny structured request; any reply text counts as success.
    Expected<void, AIError> ping(const CancellationToken& token = CancellationToken::none()) const override;

    // Whether a key may travel to this address: https, or http to a loopback host.
    static bool mayCarryKey(const QUrl& url);

private:
    Expected<QString, ChatFailure> send(const AIRequest& request, bool structured,
        const PartialTextCallback& onPartial, const CancellationToken& token) const;
    Expected<QString, ChatFailure> exchangeWhole(const QNetworkRequest& request, const QByteArray& body,
        bool structured, CitationBox& citations, const CancellationToken& token) const;
    Expected<QString, ChatFailure> exchangeStreamed(const QNetworkRequest& request, const QByteArray& body,
        bool structured, CitationBox& citations, const PartialTextCallback& onPartial,
        const CancellationToken& token) const;
    ChatFailure mapExchangeFailure(const HttpFailure& failure) const;

    ProviderConfig m_config;
    HttpLimits m_limits;
    ChatFailureMapper m_mapper;
};

} // namespace qh
