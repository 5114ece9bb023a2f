/*
 * Turns one POST body into an HTTP status and reply body. handle parses the body, sends a single
 * object to reply, and walks an array through Batch. reply dispatches on the method name to the
 * initialize, ping, tools/list and tools/call answers, or to an error. A tool call goes to the
 * executor, and callResult turns the executor's answer into MCP content. Batch keeps itself alive
 * through shared_from_this while a call is pending and picks up again from that call's callback.
 */
#include "AgentTools/AgentToolServer.h"

#include "Support/Json.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>
#include <limits>
#include <memory>

namespace qh::AgentToolServer {

namespace {

QJsonObject resultReply(const QJsonValue& id, const QJsonValue& result)
{
    return QJsonObject { { QStringLiteral("jsonrpc"), QStringLiteral("2.0") }, { QStringLiteral("id"), id },
        { QStringLiteral("result"), result } };
}

QJsonObject initializeResult(const QJsonObject& params)
{
    // The requested version is echoed only when it equals one of versions exactly; a missing,
    // non-string or unknown value gets versions[0].
    const QJsonValue requested = params.value(QStringLiteral("protocolVersion"));
    QString version = QString::fromLatin1(versions[0]);
    for (const char* known : versions) {
        if (requested.isString() && requested.toString() == QLatin1String(known))
            version = requested.toString();
    }
    return QJsonObject {
        { QStringLiteral("protocolVersion"), version },
        { QStringLiteral("capabilities"),
            QJsonObject {
                { QStringLiteral("tools"), QJsonObject { { QStringLiteral("listChanged"), false } } } } },
        { QStringLiteral("serverInfo"),
            QJsonObject { { QStringLiteral("name"), QString::fromLatin1(AgentTool::server) },
                { QStringLiteral("title"), QStringLiteral("Quillhaven") },
                { QStringLiteral("version"), QStringLiteral("1.0") } } },
        { QStringLiteral("instructions"), QString::fromLatin1(instructions) },
    };
}

// Text parts become {"type":"text"} entries and every other part becomes {"type":"image"} with
// base64 data, in the order of parts.
QJsonObject callResult(const AgentToolResult& result)
{
    QJsonArray content;
    for (const AgentToolResult::Part& part : result.parts) {
        if (part.kind == AgentToolResult::Part::Kind::Text)
            content.append(QJsonObject {
                { QStringLiteral("type"), QStringLiteral("text") }, { QStringLiteral("text"), part.text } });
        else
            content.append(QJsonObject { { QStringLiteral("type"), QStringLiteral("image") },
                { QStringLiteral("data"), QString::fromLatin1(part.image.toBase64()) },
                { QStringLiteral("mimeType"), part.mimeType } });
    }
    QJsonObject reply { { QStringLiteral("content"), content },
        { QStringLiteral("isError"), result.isError } };
    if (result.structuredContent) {
        // The stored bytes are parsed back and added only if parsing succeeds; otherwise
        // structuredContent is dropped and the content stays.
        if (const auto parsed = Json::parseContainer(*result.structuredContent))
            reply.insert(QStringLiteral("structuredContent"),
                parsed->isObject() ? QJsonValue(parsed->object()) : QJsonValue(parsed->array()));
    }
    return reply;
}

QByteArray written(const QJsonDocument& document)
{
    return document.toJson(QJsonDocument::Compact);
}

// The codec holds whole numbers within 64 bits exactly and larger ones as doubles, so a
// larger id would come back rounded, perhaps as another request's id. The lowest 64-bit
// number is also where any lower one rounds to.
bool isRoundedNumber(const QJsonValue& value)
{
    if (!value.isDouble())
        return false;
    // A whole number outside 64 bits reads back as 0 here. For example, 2^63 gives held 0 and a
    // magnitude of at least 2^63, so it is flagged. A fractional id such as 1.5 also gives 0 but
    // is below 2^63, so it is not flagged.
    const qint64 held = value.toInteger(0);
    return held == std::numeric_limits<qint64>::min() || (held == 0 && std::abs(value.toDouble()) >= 0x1p63);
}

// The same test reply uses: only a request with an id and a string method gets a reply.
bool isAnswered(const QJsonObject& request)
{
    return request.contains(QStringLiteral("id")) && request.value(QStringLiteral("method")).isString();
}

// Answers the requests of a batch in order. A synchronous answer continues the loop
// instead of nesting a call, so a long batch never deepens the stack. Each reply is
// written out as it comes, so the batch holds its bytes and not their JSON values.
struct Batch : std::enable_shared_from_this<Batch> {
    QJsonArray requests;
    // Index of the next request to take; it only moves forward.
    qsizetype next = 0;
    QByteArray replies; // "[" and the replies so far, separated by commas
    Executor executor;
    std::function<void(Response)> done;

    void add(const QJsonObject& reply)
    {
        replies += replies.isEmpty() ? '[' : ',';
        replies += written(QJsonDocument(reply));
    }

    void advance()
    {
        while (next < requests.size()) {
            const QJsonObject request = requests.at(next++).toObject();
            // Once the reply holds maximumBatchReply bytes, each answerable request left gets a
            // -32000 error without running, and notifications are skipped silently. An id that
            // would come back rounded is sent as null, as reply does.
            if (replies.size() >= maximumBatchReply) {
                const QJsonValue id = request.value(QStringLiteral("id"));
                if (isAnswered(request))
                    add(error(isRoundedNumber(id) ? QJsonValue::Null : id, -32000,
                        QStringLiteral(
                            "Not run: the batch's reply is full. Send this request again on its own.")));
                continue;
            }
            // 0: waiting inside the call, 1: answered inside it, 2: to be answered later.
            auto progress = std::make_shared<int>(0);
            auto self = shared_from_this();
            // If the answer arrives while reply is still on the stack, progress is 0; the callback
            // sets it to 1 and the loop below carries on. If the answer arrives later, progress is
            // 2 and the callback calls advance itself.
            reply(request, executor, [self, progress](std::optional<QJsonObject> answer) {
                if (answer)
                    self->add(*answer);
                if (*progress == 0)
                    *progress = 1;
                else
                    self->advance();
            });
            // Still 0 means the answer is pending. The callback's captured self keeps the batch
            // alive until it runs.
            if (*progress == 0) {
                *progress = 2;
                return;
            }
        }
        // What the batch held goes before the reply is handed on.
        requests = QJsonArray();
        executor = nullptr;
        // done is cleared before it is called, so the batch no longer holds the callback.
        const auto finish = std::exchange(done, nullptr);
        // When every request was a notification or a client's response, there are no reply bytes,
        // and the answer is 202 with no body.
        if (replies.isEmpty())
            return finish(Response { 202, std::nullopt });
        replies += ']';
        finish(Response { 200, std::exchange(replies, QByteArray()) });
    }
};

// Used for refusing a whole batch: status 400 with a -32600 error and a null id.
Response invalidRequest(const QString& message)
{
    return Response { 400, written(QJsonDocument(error(QJsonValue::Null, -32600, message))) };
}

} // namespace

// Builds a JSON-RPC 2.0 error object; it is used both inside replies and for whole-body refusals.
QJsonObject error(const QJsonValue& id, int code, const QString& message)
{
    return QJsonObject { { QStringLiteral("jsonrpc"), QStringLiteral("2.0") }, { QStringLiteral("id"), id },
        { QStringLiteral("error"),
            QJsonObject { { QStringLiteral("code"), code }, { QStringLiteral("message"), message } } } };
}

void reply(
    const QJsonObject& request, Executor executor, std::function<void(std::optional<QJsonObject>)> done)
{
    // A notification, or a client's own response: taken in silently.
    const QJsonValue method = request.value(QStringLiteral("method"));
    if (!request.contains(QStringLiteral("id")) || !method.isString()) {
        done(std::nullopt);
        return;
    }
    const QJsonValue id = request.value(QStringLiteral("id"));
    // The id can't be echoed faithfully, so the error carries a null id instead.
    if (isRoundedNumber(id)) {
        done(error(QJsonValue::Null, -32600, QStringLiteral("Invalid request: the id is too large.")));
        return;
    }
    const QJsonValue paramsValue = request.value(QStringLiteral("params"));
    // Params that are not an object count as empty. initialize then picks the default version, and
    // tools/call reports an unknown tool.
    const QJsonObject params = paramsValue.isObject() ? paramsValue.toObject() : QJsonObject();
    const QString name = method.toString();
    if (name == QLatin1String("initialize")) {
        done(resultReply(id, initializeResult(params)));
    } else if (name == QLatin1String("ping")) {
        done(resultReply(id, QJsonObject()));
    } else if (name == QLatin1String("tools/list")) {
        QJsonArray tools;
        for (const AgentTool& tool : AgentTool::allCases())
            tools.append(tool.definition());
        done(resultReply(id, QJsonObject { { QStringLiteral("tools"), tools } }));
    } else if (name == QLatin1String("tools/call")) {
        const QJsonValue toolName = params.value(QStringLiteral("name"));
        // Only a raw name such as "look_at_page" is matched here, not a qualified one; a
        // non-string name also ends as -32602.
        const auto tool = toolName.isString() ? AgentTool::fromRawName(toolName.toString()) : std::nullopt;
        if (!tool) {
            done(error(id, -32602, QStringLiteral("Unknown tool")));
            return;
        }
        const QJsonValue arguments = params.value(QStringLiteral("arguments"));
        // Only the first answer produces a reply, so done runs at most once even if the executor
        // answers twice. A tool's own failure goes out as a result with isError, not as a JSON-RPC
        // error.
        auto answered = std::make_shared<bool>(false);
        executor(*tool, arguments.isObject() ? arguments.toObject() : QJsonObject(),
            [id, done, answered](const AgentToolResult& result) {
                if (std::exchange(*answered, true))
                    return;
                done(resultReply(id, callResult(result)));
            });
    } else {
        done(error(id, -32601, QStringLiteral("Method not found: ") + name));
    }
}

void handle(const QByteArray& body, Executor executor, std::function<void(Response)> done)
{
    const auto parsed = Json::parseContainer(body);
    // A body that doesn't parse gets status 400 with a -32700 error and a null id.
    if (!parsed) {
        done(Response {
            400, written(QJsonDocument(error(QJsonValue::Null, -32700, QStringLiteral("Parse error")))) });
        return;
    }
    if (parsed->isObject()) {
        // A single request gets 200 with its reply, or 202 with no body when it is a notification.
        reply(parsed->object(), std::move(executor), [done](std::optional<QJsonObject> answer) {
            if (answer)
                done(Response { 200, written(QJsonDocument(*answer)) });
            else
                done(Response { 202, std::nullopt });
        });
        return;
    }
    const QJsonArray requests = parsed->array();
    // The size limit is checked before the contents, so 101 valid requests are still refused whole
    // and none of them runs.
    if (requests.size() > maximumBatch) {
        done(invalidRequest(
            QStringLiteral("Invalid request: a batch holds at most %1 requests.").arg(maximumBatch)));
        return;
    }
    // An empty batch, or one with any non-object element, is refused whole with 400 before any
    // request runs.
    if (requests.isEmpty() || std::any_of(requests.begin(), requests.end(), [](const QJsonValue& element) {
            return !element.isObject();
        })) {
        done(invalidRequest(QStringLiteral("Invalid request")));
        return;
    }
    // The batch must be owned by a shared_ptr because advance calls shared_from_this.
    auto batch = std::make_shared<Batch>();
    batch->requests = requests;
    batch->executor = std::move(executor);
    batch->done = std::move(done);
    batch->advance();
}

QString claudeConfig(const QUrl& url)
{
    const QJsonObject server {
        { QStringLiteral("type"), QStringLiteral("http") },
        { QStringLiteral("url"), url.toString(QUrl::FullyEncoded) },
    };
    const QJsonObject config { { QStringLiteral("mcpServers"),
        QJsonObject { { QStringLiteral("quillhaven"), server } } } };
    return QString::fromUtf8(Json::serialize(config));
}

} // namespace qh::AgentToolServer
