/*
 * Sends chat-completions requests for one provider configuration over `HttpExchange`. `complete`
 * tries with structured output first and retries once without it only when the failure says the
 * endpoint refused it. `send` checks the key and temperature, writes the request through
 * `ChatRequestWriter`, then picks a whole or a streamed exchange by whether a partial callback was
 * given. Whole replies are read by `ChatReplyReader`; streamed ones are fed piece by piece to a
 * `ChatStreamReader`, with partial text throttled. Failures on both paths become an `AIError`
 * through `m_mapper`.
 */
#include "Providers/ChatCompletionsProvider.h"

#include "Providers/ChatReplyReader.h"
#include "Providers/ChatRequestWriter.h"
#include "Providers/ChatStreamReader.h"
#include "Support/Json.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>

namespace qh {

namespace {

// An error body of a streamed reply is read no further than this.
constexpr qsizetype streamedErrorBodyLimit = 64'000;
// 50 ms. Partial text arriving at 0, 20 and 60 ms is passed on at 0 and 60 ms only.
constexpr qint64 partialIntervalNs = 50'000'000;

// Invalid, truncated or non-object JSON gives nothing, and the mapper then works without a body.
std::optional<QJsonObject> parseObject(const QByteArray& bytes)
{
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (!document.isObject())
        return std::nullopt;
    return document.object();
}

} // namespace

ChatCompletionsProvider::ChatCompletionsProvider(ProviderConfig config, HttpLimits limits)
    : m_config(std::move(config))
    , m_limits(limits)
    , m_mapper(m_config)
{
}

bool ChatCompletionsProvider::mayCarryKey(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    if (scheme == u"https")
        return true;
    if (scheme != u"http")
        return false;
    const QString host = url.host().toLower();
    return host == u"localhost" || QHostAddress(host).isLoopback();
}

Expected<QString, AIError> ChatCompletionsProvider::complete(
    const AIRequest& request, const PartialTextCallback& onPartial, const CancellationToken& token) const
{
    auto structured = send(request, true, onPartial, token);
    if (structured)
        return *structured;
    if (!structured.error().refusedStructuredOutput)
        return Unexpected(structured.error().error);
    // The first attempt may already have called `onPartial` before failing, and the retry reports
    // through the same callback.
    auto plain = send(request, false, onPartial, token);
    if (!plain)
        return Unexpected(plain.error().error);
    return *plain;
}

Expected<void, AIError> ChatCompletionsProvider::ping(const CancellationToken& token) const
{
    // Uses the base overload without a partial callback, so the exchange is a whole one.
    const auto reply = complete(pingRequest(), token);
    if (!reply)
        return Unexpected(reply.error());
    return {};
}

Expected<QString, ChatFailure> ChatCompletionsProvider::send(const AIRequest& request, bool structured,
    const PartialTextCallback& onPartial, const CancellationToken& token) const
{
    const bool hasKey = m_config.apiKey && !m_config.apiKey->isEmpty();
    // Only OpenRouter demands a key; other kinds may send without one.
    if (m_config.kind == ProviderConfig::Kind::OpenRouter && !hasKey)
        return Unexpected(ChatFailure { AIError::missingKey() });
    if (hasKey && !mayCarryKey(m_config.baseURL)) {
        const QString host
            = m_config.baseURL.host().isEmpty() ? QStringLiteral("this endpoint") : m_config.baseURL.host();
        return Unexpected(ChatFailure { AIError::server(QStringLiteral(
            "Quillhaven sends your key only over https or to this computer, so it wasn't sent to "
            "%1. Use an https address, or remove the key for this endpoint in Settings.")
                                                            .arg(host)) });
    }
    // JSON has no NaN or infinity, so such a temperature could not be serialized.
    if (!std::isfinite(request.temperature))
        return Unexpected(ChatFailure { AIError::server(
            QStringLiteral("The request couldn't be written: its temperature is not a number.")) });

    const QNetworkRequest networkRequest = ChatRequestWriter::networkRequest(m_config);
    const QByteArray body
        = Json::serialize(ChatRequestWriter::body(m_config, request, structured, bool(onPartial)));
    // Streaming is chosen exactly when a callback is given, and the body is told the same.
    if (onPartial)
        return exchangeStreamed(networkRequest, body, structured, request.citations(), onPartial, token);
    return exchangeWhole(networkRequest, body, structured, request.citations(), token);
}

Expected<QString, ChatFailure> ChatCompletionsProvider::exchangeWhole(const QNetworkRequest& request,
    const QByteArray& body, bool structured, CitationBox& citations, const CancellationToken& token) const
{
    const auto response = HttpExchange::run(request, "POST", body, m_limits, token);
    if (!response)
        return Unexpected(mapExchangeFailure(response.error()));
    return ChatReplyReader::read(response->status, response->body, structured, m_mapper, citations);
}

Expected<QString, ChatFailure> ChatCompletionsProvider::exchangeStreamed(const QNetworkRequest& request,
    const QByteArray& body, bool structured, CitationBox& citations, const PartialTextCallback& onPartial,
    const CancellationToken& token) const
{
    ChatStreamReader stream(citations);
    QByteArray errorBody;
    QElapsedTimer sinceEmission;
    const auto onText = [&](const QString& text) {
        if (sinceEmission.isValid() && sinceEmission.nsecsElapsed() <= partialIntervalNs)
            return;
        sinceEmission.start();
        onPartial(text);
    };
    const auto readBody = [&](int status, QByteArrayView piece) {
        if (status != 200) {
            // Takes at most limit + 1 − size bytes, so the body stops one byte past the limit.
            // Example: with 63,990 bytes held and a 100-byte piece, 11 are taken, the size reaches
            // 64,001 and false is reported.
            errorBody.append(
                piece.first(std::min(piece.size(), streamedErrorBodyLimit + 1 - errorBody.size())));
            return errorBody.size() <= streamedErrorBodyLimit;
        }
        // Reading continues only while the reader is still in its reading state.
        return stream.feed(piece, onText) == ChatStreamReader::State::Reading;
    };

    const auto response = HttpExchange::run(request, "POST", body, m_limits, token, readBody);
    if (!response)
        return Unexpected(mapExchangeFailure(response.error()));
    if (response->status != 200)
        return Unexpected(m_mapper.mapReply(response->status, parseObject(errorBody), structured));
    // Flushes what remains buffered. A failed stream is mapped as a status 500 with the stream's
    // error event.
    if (stream.finish(onText) == ChatStreamReader::State::Failed)
        return Unexpected(m_mapper.mapReply(500, stream.errorEvent(), structured));
    // An ended stream with no text counts as unreadable.
    if (stream.text().isEmpty())
        return Unexpected(ChatFailure { AIError::unreadable() });
    // The whole text is always passed on last, whatever the throttle held back.
    onPartial(stream.text());
    return stream.text();
}

ChatFailure ChatCompletionsProvider::mapExchangeFailure(const HttpFailure& failure) const
{
    switch (failure.reason) {
    case HttpFailure::Reason::Cancelled:
        return { AIError::cancelled() };
    case HttpFailure::Reason::TimedOut:
        return { AIError::timeout() };
    case HttpFailure::Reason::Network:
        break;
    }
    // Only network failures reach the mapper, with their code and description.
    return { m_mapper.mapNetworkError(failure.code, failure.description) };
}

} // namespace qh
