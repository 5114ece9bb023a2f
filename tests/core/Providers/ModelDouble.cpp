/*
 * Stands in for model services on a LoopbackHttpServer. The constructor installs a responder that
 * answers a POST under /v1/messages with an Anthropic Messages event stream, a POST under
 * /v1/responses with an OpenAI Responses event stream, and anything else with a 404. Both streams
 * carry the same fixed card JSON, which cardReply returns for comparison. modelRequests gives
 * back, in arrival order, the parsed bodies of the recorded requests under a path prefix.
 */
#include "core/Providers/ModelDouble.h"

#include "core/Model/JsonEdit.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace qh::test {
namespace {

// A literal, not a QByteArray: other test files read it through `cardReply()` while their
// own namespace-scope values are made, before a QByteArray here would be.
constexpr char doubleCardReply[]
    = R"({"cards":[{"body":"Worn smooth by the tide.","doors":["Where did it come from?"],"title":"Sea glass"}],"deckTitle":"Shore"})";

// One server-sent event: an event line, a data line of compact JSON, and the blank line that ends
// it.
QByteArray sseEvent(const char* name, const QJsonObject& data)
{
    return "event: " + QByteArray(name) + "\ndata: " + QJsonDocument(data).toJson(QJsonDocument::Compact)
        + "\n\n";
}

// A streamed Anthropic Messages answer: the structured-output tool called with the card,
// in two pieces; once the tool's result comes back, a short text that ends the turn.
ScriptedReply messagesAnswer(const QJsonObject& request)
{
    // toolRan is true when any content part of any message is a tool_result. The first request
    // then gets the tool call, and a follow-up carrying the result gets a closing text.
    bool toolRan = false;
    for (const QJsonValue& message : request.value(QLatin1StringView("messages")).toArray())
        for (const QJsonValue& part : message[QLatin1StringView("content")].toArray())
            toolRan |= part[QLatin1StringView("type")] == QJsonValue(QStringLiteral("tool_result"));
    QList<QByteArray> pieces;
    pieces << sseEvent("message_start",
        jsonObject(
            R"({"type":"message_start","message":{"id":"msg_1","type":"message","role":"assistant","content":[],)"
            R"("model":"double","stop_reason":null,"stop_sequence":null,"usage":{"input_tokens":10,"output_tokens":1}}})"));
    if (toolRan) {
        pieces
            << sseEvent("content_block_start",
                   jsonObject(
                       R"({"type":"content_block_start","index":0,"content_block":{"type":"text","text":""}})"))
            << sseEvent("content_block_delta",
                   jsonObject(
                       R"({"type":"content_block_delta","index":0,"delta":{"type":"text_delta","text":"Done."}})"));
    } else {
        pieces << sseEvent("content_block_start",
            jsonObject(
                R"({"type":"content_block_start","index":0,"content_block":{"type":"tool_use","id":"toolu_1",)"
                R"("name":"StructuredOutput","input":{}}})"));
        // The card is cut at half its byte count into two input_json_delta events. For a 100-byte
        // card that is 50 + 50 bytes, so a client must join the partial_json pieces.
        const QByteArray reply(doubleCardReply);
        const qsizetype half = reply.size() / 2;
        for (const QByteArray& part : { reply.first(half), reply.sliced(half) })
            pieces << sseEvent("content_block_delta",
                QJsonObject { { "type", "content_block_delta" }, { "index", 0 },
                    { "delta",
                        QJsonObject { { "type", "input_json_delta" },
                            { "partial_json", QString::fromUtf8(part) } } } });
    }
    // stop_reason is tool_use for the tool call turn and end_turn for the text turn. Both turns
    // end with a block stop, a message_delta and a message_stop.
    pieces << sseEvent("content_block_stop", jsonObject(R"({"type":"content_block_stop","index":0})"))
           << sseEvent("message_delta",
                  QJsonObject { { "type", "message_delta" },
                      { "delta", QJsonObject { { "stop_reason", toolRan ? "end_turn" : "tool_use" } } },
                      { "usage", QJsonObject { { "output_tokens", 5 } } } })
           << sseEvent("message_stop", jsonObject(R"({"type":"message_stop"})"));
    return ScriptedReply::events(pieces);
}

// A streamed OpenAI Responses answer whose message is the card.
ScriptedReply responsesAnswer(const QJsonObject& request)
{
    // The finished message item, reused by output_item.done and by the completed response.
    const QJsonObject item { { "type", "message" }, { "id", "msg_1" }, { "role", "assistant" },
        { "status", "completed" },
        { "content",
            QJsonArray { QJsonObject { { "type", "output_text" },
                { "text", QString::fromUtf8(doubleCardReply) }, { "annotations", QJsonArray() } } } } };
    // The response echoes the request's model field.
    QJsonObject response { { "id", "resp_1" }, { "object", "response" }, { "created_at", 1 },
        { "status", "completed" }, { "model", request.value(QLatin1StringView("model")) },
        { "output", QJsonArray { item } },
        { "usage",
            jsonObject(
                R"({"input_tokens":10,"output_tokens":5,"total_tokens":15,"input_tokens_details":{"cached_tokens":0},)"
                R"("output_tokens_details":{"reasoning_tokens":0}})") } };
    // The created event shows the response in_progress with empty output, and the added item has
    // no content. The whole card then arrives in one text delta.
    QJsonObject started = response;
    started.insert(QStringLiteral("status"), QStringLiteral("in_progress"));
    started.insert(QStringLiteral("output"), QJsonArray());
    QJsonObject added = item;
    added.insert(QStringLiteral("content"), QJsonArray());
    return ScriptedReply::events(
        { sseEvent("response.created", { { "type", "response.created" }, { "response", started } }),
            sseEvent("response.output_item.added",
                { { "type", "response.output_item.added" }, { "output_index", 0 }, { "item", added } }),
            sseEvent("response.output_text.delta",
                { { "type", "response.output_text.delta" }, { "item_id", "msg_1" }, { "output_index", 0 },
                    { "content_index", 0 }, { "delta", QString::fromUtf8(doubleCardReply) } }),
            sseEvent("response.output_item.done",
                { { "type", "response.output_item.done" }, { "output_index", 0 }, { "item", item } }),
            sseEvent("response.completed", { { "type", "response.completed" }, { "response", response } }) });
}

} // namespace

ModelDouble::ModelDouble()
{
    // Routes by method and path prefix, parsing the request body once for either stream builder.
    m_server.respondWith([](const RecordedRequest& request) {
        const QJsonObject body = jsonObject(request.body);
        if (request.method == "POST" && request.path.startsWith("/v1/messages"))
            return messagesAnswer(body);
        if (request.method == "POST" && request.path.startsWith("/v1/responses"))
            return responsesAnswer(body);
        return ScriptedReply::whole(404, R"({"error":{"message":"not here"}})");
    });
}

// Each call builds a fresh QByteArray from the literal, so it works even while other files'
// namespace-scope values are being built.
QByteArray ModelDouble::cardReply()
{
    return QByteArray(doubleCardReply);
}

// Keeps the recorded requests whose path starts with path, in arrival order, and parses each body
// as JSON.
QList<QJsonObject> ModelDouble::modelRequests(const QByteArray& path) const
{
    QList<QJsonObject> bodies;
    for (const RecordedRequest& request : m_server.requests())
        if (request.path.startsWith(path))
            bodies.append(jsonObject(request.body));
    return bodies;
}

} // namespace qh::test
