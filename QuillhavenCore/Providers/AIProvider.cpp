/*
 * Supplies the default connection check, which sends one fixed request and reports only whether it
 * failed.
 */
#include "Providers/AIProvider.h"

#include <QJsonArray>
#include <QJsonObject>

namespace qh {

Expected<void, AIError> AIProvider::ping(const CancellationToken& token) const
{
    const auto reply = complete(pingRequest(), token);
    if (!reply)
        return Unexpected(reply.error());
    return {};
}

AIRequest AIProvider::pingRequest()
{
    // One required boolean, 20 tokens and temperature 0 keep the reply tiny.
    const QJsonObject schema {
        { "type", "object" },
        { "properties", QJsonObject { { "ok", QJsonObject { { "type", "boolean" } } } } },
        { "required", QJsonArray { "ok" } },
        { "additionalProperties", false },
    };
    return AIRequest(
        QStringLiteral("Reply with JSON."), QStringLiteral("Say ok."), QStringLiteral("ping"), schema, 20, 0);
}

} // namespace qh
