/*
 * Answers the loopback server's requests as if it were a chat-completions service. The constructor
 * routes every request to complete(). complete() rebuilds an AIRequest from the posted messages
 * and the response_format schema, asks MockProvider for the reply, and returns it either whole or
 * as server-sent events. trickle() and stall() change how later streamed replies are shaped,
 * through atomic fields that the request handler reads while the test may be setting them.
 * completions() counts the recorded requests whose path ends in /chat/completions.
 */
#include "MockEndpoint.h"

#include "Providers/AIRequest.h"
#include "Support/Json.h"
#include "support/MockProvider.h"

#include <QJsonArray>

namespace qh::e2e {

test::ScriptedReply MockEndpoint::complete(const test::RecordedRequest& request) const
{
    // Any request that is not a POST to a path ending in /chat/completions gets a 404 with an
    // error body.
    if (request.method != "POST" || !request.path.endsWith("/chat/completions"))
        return test::ScriptedReply::whole(404, R"({"error":{"message":"not found"}})");
    // A body that doesn't parse becomes an empty object, so every field read below comes back
    // empty or zero.
    const QJsonObject body = Json::parseObject(request.body).valueOr(QJsonObject());
    QString system;
    QString user;
    // Each message overwrites either system or user, so only the last message of each role counts,
    // and any role other than system is taken as the user.
    for (const QJsonValue& message : body.value(QStringLiteral("messages")).toArray()) {
        const QJsonObject m = message.toObject();
        (m.value(QStringLiteral("role")).toString() == u"system" ? system : user)
            = m.value(QStringLiteral("content")).toString();
    }
    const QJsonObject schema = body.value(QStringLiteral("response_format"))
                                   .toObject()
                                   .value(QStringLiteral("json_schema"))
                                   .toObject();
    const AIRequest asked(system, user, schema.value(QStringLiteral("name")).toString(),
        schema.value(QStringLiteral("schema")).toObject(), body.value(QStringLiteral("max_tokens")).toInt(),
        0);
    const QString reply = QString::fromUtf8(Json::serialize(MockProvider::replyFor(asked)));

    if (!body.value(QStringLiteral("stream")).toBool()) {
        const QJsonObject whole { { "choices",
            QJsonArray {
                QJsonObject { { "message", QJsonObject { { "role", "assistant" }, { "content", reply } } },
                    { "finish_reason", "stop" } } } } };
        return test::ScriptedReply::whole(200, Json::serialize(whole));
    }
    QList<QByteArray> events;
    if (m_stalled) {
        // Empty pieces keep the connection alive, so the program waits rather than times out.
        const QJsonObject nothing { { "choices",
            QJsonArray { QJsonObject { { "delta", QJsonObject { { "content", "" } } } } } } };
        // 600 empty events sent a second apart last ten minutes, and no [DONE] ever follows them.
        for (int i = 0; i < 600; ++i)
            events.append("data: " + Json::serialize(nothing) + "\n\n");
        return test::ScriptedReply::events(events, std::chrono::seconds(1));
    }
    // The reply in growing pieces, as a service streams it.
    const qsizetype step = std::max<qsizetype>(1, reply.size() / std::max(1, m_pieces.load()));
    for (qsizetype at = 0; at < reply.size(); at += step) {
        const QJsonObject delta { { "choices",
            QJsonArray {
                QJsonObject { { "delta", QJsonObject { { "content", reply.mid(at, step) } } } } } } };
        events.append("data: " + Json::serialize(delta) + "\n\n");
    }
    events.append("data: [DONE]\n\n");
    return test::ScriptedReply::events(events, std::chrono::milliseconds(m_pauseMs.load()));
}

MockEndpoint::MockEndpoint()
{
    m_server.respondWith([this](const test::RecordedRequest& request) { return complete(request); });
}

void MockEndpoint::trickle(int pieces, std::chrono::milliseconds pause)
{
    m_pieces = pieces;
    m_pauseMs = int(pause.count());
}

void MockEndpoint::stall()
{
    m_stalled = true;
}

QUrl MockEndpoint::baseURL() const
{
    return m_server.url(QStringLiteral("/v1"));
}

qsizetype MockEndpoint::completions() const
{
    qsizetype count = 0;
    for (const test::RecordedRequest& request : m_server.requests())
        count += request.path.endsWith("/chat/completions");
    return count;
}

} // namespace qh::e2e
