#pragma once

#include "Providers/AIError.h"
#include "Providers/ProviderConfig.h"

#include <QByteArray>
#include <QJsonObject>
#include <QNetworkReply>

#include <optional>

namespace qh {

// A failed attempt at a chat completion: the error for the person, or the endpoint's
// refusal of structured output, which the client answers with one plain attempt.
struct ChatFailure {
    AIError error;
    bool refusedStructuredOutput = false;

    static ChatFailure refusal() { return ChatFailure { AIError(), true }; }
};

// Decides which error a failed chat-completions exchange becomes, from the status and
// error object of the reply or from the network error, for one connection.
class ChatFailureMapper {
public:
    explicit ChatFailureMapper(ProviderConfig config)
        : m_config(std::move(config))
    {
    }

    // `status` is 0 when there was no HTTP response and 500 for an error event inside a
    // stream. The reply's own error code, when it is a whole number, decides over the
    // status. With QUILLHAVEN_DEBUG_AI=1 each failure is also written to standard error.
    ChatFailure mapReply(int status, const std::optional<QJsonObject>& json, bool structured) const;

    AIError mapNetworkError(QNetworkReply::NetworkError code, const QString& description) const;

    // The text with every occurrence of the connection's key replaced, so that a service
    // that echoes the key cannot put it in front of the person or into a log.
    QString withoutKey(QString text) const;

    // "AI ERROR <code>: <object>" and a line feed.
    QByteArray diagnosticLine(int code, const std::optional<QJsonObject>& json) const;

private:
    static std::optional<int> wholeCode(const QJsonValue& value);
    static bool refusesStructuredOutput(int code, const QString& lowerMessage);

    ProviderConfig m_config;
};

} // namespace qh
