/*
 * Turns a failed chat-completions reply or network error into the error shown to the person, or
 * into a refusal of structured output so the provider can retry once in plain form. mapReply picks
 * one code: the reply's own whole-number error code, else the HTTP status. It strips the
 * connection's key from the message, optionally logs the failure, then checks for a refusal before
 * the usual status table. mapNetworkError works from Qt's network error alone, with its own
 * message when a custom endpoint cannot be reached.
 */
#include "Providers/ChatFailureMapper.h"

#include "Support/Json.h"
#include "Support/Text.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace qh {

namespace {

// Longest server message, in characters, that is passed on to the person; longer ones are cut.
constexpr qsizetype messageLimit = 160;

bool debugOutputWanted()
{
    return qgetenv("QUILLHAVEN_DEBUG_AI") == "1";
}

} // namespace

ChatFailure ChatFailureMapper::mapReply(
    int status, const std::optional<QJsonObject>& json, bool structured) const
{
    // A missing body, a body that is not an object, or a missing "error" all leave the error
    // empty, so the message is empty and the code falls back to the status: a 502 HTML page maps
    // with code 502.
    const QJsonValue errorValue = json ? json->value(QLatin1StringView("error")) : QJsonValue();
    const QJsonObject error = errorValue.toObject();
    const QJsonValue messageValue = error.value(QLatin1StringView("message"));
    const QString message = withoutKey(messageValue.isString() ? messageValue.toString() : QString());
    const int code = wholeCode(error.value(QLatin1StringView("code"))).value_or(status);

    if (debugOutputWanted()) {
        const QByteArray line = diagnosticLine(code, json);
        std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
        std::fflush(stderr);
    }

    const QString lower = message.toLower();
    // Checked before the status table, so a structured 404 whose message mentions "json_schema"
    // becomes a refusal and is retried plain, not reported as an unavailable model.
    if (structured && refusesStructuredOutput(code, lower))
        return ChatFailure::refusal();

    switch (code) {
    case 401:
    case 403:
        return { AIError::invalidKey() };
    case 402:
        return { AIError::noCredits() };
    case 404:
        return { AIError::modelUnavailable(m_config.model) };
    case 408:
    case 504:
        return { AIError::timeout() };
    case 429:
        return { AIError::rateLimited() };
    default:
        break;
    }
    // A 400 such as "model xyz is not a valid model id" counts as an unavailable model; a 400
    // without those words falls through to a server error.
    if (code == 400 && lower.contains(u"model") && (lower.contains(u"not") || lower.contains(u"invalid")))
        return { AIError::modelUnavailable(m_config.model) };
    return { AIError::server(Text::firstCharacters(message, messageLimit)) };
}

AIError ChatFailureMapper::mapNetworkError(QNetworkReply::NetworkError code, const QString& description) const
{
    using E = QNetworkReply::NetworkError;
    const bool unreachable = code == E::ConnectionRefusedError || code == E::HostNotFoundError;
    // Runs before the switch, so for a custom endpoint a refused connection or an unknown host
    // names the host instead of reporting the person as offline.
    if (m_config.kind == ProviderConfig::Kind::Custom && unreachable) {
        const QString host = m_config.baseURL.host();
        return AIError::server(QStringLiteral("Couldn't reach %1. Is it running?")
                                   .arg(host.isEmpty() ? QStringLiteral("your endpoint") : host));
    }
    switch (code) {
    case E::ConnectionRefusedError:
    case E::HostNotFoundError:
    case E::RemoteHostClosedError:
    case E::NetworkSessionFailedError:
    case E::TemporaryNetworkFailureError:
    case E::BackgroundRequestNotAllowedError:
        return AIError::offline();
    case E::TimeoutError:
        return AIError::timeout();
    case E::OperationCanceledError:
        return AIError::cancelled();
    default:
        return AIError::server(withoutKey(description));
    }
}

QString ChatFailureMapper::withoutKey(QString text) const
{
    if (m_config.apiKey && !m_config.apiKey->isEmpty())
        text.replace(*m_config.apiKey, QStringLiteral("[key]"));
    return text;
}

QByteArray ChatFailureMapper::diagnosticLine(int code, const std::optional<QJsonObject>& json) const
{
    const QByteArray object = Json::serialize(json.value_or(QJsonObject()));
    return "AI ERROR " + QByteArray::number(code) + ": " + withoutKey(QString::fromUtf8(object)).toUtf8()
        + '\n';
}

std::optional<int> ChatFailureMapper::wholeCode(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // Only a finite whole number within int range counts: 429.0 gives 429, while 429.5, "429" or
    // 1e12 give nothing and the HTTP status is used.
    if (!std::isfinite(number) || std::trunc(number) != number
        || std::abs(number) > double(std::numeric_limits<int>::max()))
        return std::nullopt;
    return int(number);
}

bool ChatFailureMapper::refusesStructuredOutput(int code, const QString& lowerMessage)
{
    if (code != 400 && code != 404 && code != 422)
        return false;
    for (const auto phrase : { u"response_format", u"json_schema", u"structured",
             u"no endpoints found that can handle the requested parameters" }) {
        if (lowerMessage.contains(QStringView(phrase)))
            return true;
    }
    return false;
}

} // namespace qh
