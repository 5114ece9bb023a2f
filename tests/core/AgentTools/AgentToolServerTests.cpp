/*
 * Drives AgentToolServer::handle with raw request bodies and checks the HTTP status and JSON-RPC
 * reply it produces, along with which tools reach the executor callback. The serve helper wraps
 * handle with an executor that answers at once and a completion callback that must fire exactly
 * once before handle returns. replyBody parses whatever came back. Table rows cover ids, batches,
 * notifications and error codes. Later tests cover protocol version fallback, rich tool results,
 * batch sequencing and limits, exact numeric ids, and the config text that names the endpoint.
 */
#include "AgentTools/AgentToolServer.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace qh {
namespace {

// Collects what one handle call produced: the final response and, in order, each tool name and
// argument object the executor was handed.
struct ServerCall {
    AgentToolServer::Response response;
    QList<std::pair<QString, QJsonObject>> calls; // the tools the executor was asked to run
};

// Serves one body with an executor that answers at once with the given result.
ServerCall serve(
    const QByteArray& body, AgentToolResult result = AgentToolResult::text(QStringLiteral("done")))
{
    ServerCall served;
    bool answered = false;
    // handle takes the body, an executor called once per tool call it decides to run, and a
    // completion callback. Here the executor records the call and answers synchronously with the
    // same result every time.
    AgentToolServer::handle(
        body,
        [&](AgentTool tool, const QJsonObject& arguments, AgentToolServer::Answer answer) {
            served.calls.append({ tool.rawName(), arguments });
            answer(result);
        },
        [&](AgentToolServer::Response response) {
            // A second completion would mean the request was answered twice, so the flag fails the
            // test on any repeat.
            EXPECT_FALSE(answered);
            answered = true;
            served.response = response;
        });
    // Because the executor answers at once, the response must already be in by the time handle
    // returns.
    EXPECT_TRUE(answered);
    return served;
}

QJsonValue replyBody(const ServerCall& served)
{
    // A missing body becomes an empty byte array, which parses to a null document. That falls
    // through to an empty object, so rows without a body compare as {}.
    const QJsonDocument document = QJsonDocument::fromJson(served.response.body.value_or(QByteArray()));
    return document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
}

// One request body with its expected status and reply. A null reply means the server must send no
// body at all, not an empty one.
struct ExchangeRow {
    const char* name;
    const char* body;
    int status;
    std::optional<const char*> reply; // compared as JSON
};

TEST(AgentToolServerTests, Exchanges)
{
    // Besides single requests, the rows pin several rules. Notifications and client responses get
    // 202 with no body, and notifications inside a batch are left out of the reply array. An empty
    // batch, or one holding a non-object, fails whole with 400. A body that is neither a JSON
    // object nor an array is a parse error. Method names are case-sensitive, only bare tool names
    // are known, and the jsonrpc member may be absent.
    const ExchangeRow rows[] = {
        { "known version echoed",
            R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18"}})",
            200,
            R"({"jsonrpc":"2.0","id":1,"result":{"protocolVersion":"2025-06-18","capabilities":{"tools":{"listChanged":false}},
"serverInfo":{"name":"quillhaven","title":"Quillhaven","version":"1.0"},"instructions":"Quillhaven, the canvas this run is a card on. look_at_page shows you the page you made; show_page puts one on the person's card; read_canvas reads their thinking; ask_person asks them."}})" },
        { "notification", R"({"jsonrpc":"2.0","method":"notifications/initialized"})", 202, std::nullopt },
        { "response object from the client", R"({"jsonrpc":"2.0","id":3,"result":{}})", 202, std::nullopt },
        { "null id", R"({"id":null,"method":"ping"})", 200, R"({"jsonrpc":"2.0","id":null,"result":{}})" },
        { "string id", R"({"id":"a-1","method":"ping"})", 200,
            R"({"jsonrpc":"2.0","id":"a-1","result":{}})" },
        { "object id", R"({"id":{"k":[1]},"method":"ping"})", 200,
            R"({"jsonrpc":"2.0","id":{"k":[1]},"result":{}})" },
        { "batch", R"([{"id":1,"method":"ping"},{"method":"x"},{"id":2,"method":"ping"}])", 200,
            R"([{"jsonrpc":"2.0","id":1,"result":{}},{"jsonrpc":"2.0","id":2,"result":{}}])" },
        { "empty batch", "[]", 400,
            R"({"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"Invalid request"}})" },
        { "batch of notifications", R"([{"method":"a"},{"method":"b"}])", 202, std::nullopt },
        { "batch with a number", R"([{"id":1,"method":"ping"},1])", 400,
            R"({"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"Invalid request"}})" },
        { "bare number", "1", 400,
            R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"Parse error"}})" },
        { "empty body", "", 400,
            R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"Parse error"}})" },
        { "unclosed brace", "{", 400,
            R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"Parse error"}})" },
        { "method in another case", R"({"id":5,"method":"Ping"})", 200,
            R"({"jsonrpc":"2.0","id":5,"error":{"code":-32601,"message":"Method not found: Ping"}})" },
        { "qualified tool name",
            R"({"id":6,"method":"tools/call","params":{"name":"mcp__quillhaven__read_goal"}})", 200,
            R"({"jsonrpc":"2.0","id":6,"error":{"code":-32602,"message":"Unknown tool"}})" },
        { "tool name not a string", R"({"id":7,"method":"tools/call","params":{"name":3}})", 200,
            R"({"jsonrpc":"2.0","id":7,"error":{"code":-32602,"message":"Unknown tool"}})" },
        { "tool call", R"({"id":8,"method":"tools/call","params":{"name":"read_goal","arguments":"x"}})", 200,
            R"({"jsonrpc":"2.0","id":8,"result":{"content":[{"type":"text","text":"done"}],"isError":false}})" },
    };
    for (const ExchangeRow& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row runs through the same synchronous executor, so a tools/call row answers with
        // the text done.
        const ServerCall served = serve(QByteArray(row.body));
        EXPECT_EQ(served.response.status, row.status);
        if (row.reply) {
            // A malformed expected string would give a null document, whose object() is empty and
            // could match by accident. So the row's own JSON is checked first.
            const QJsonDocument expected = QJsonDocument::fromJson(QByteArray(*row.reply));
            ASSERT_FALSE(expected.isNull());
            EXPECT_EQ(replyBody(served),
                expected.isArray() ? QJsonValue(expected.array()) : QJsonValue(expected.object()));
        } else {
            // Both sides are optionals, so this also rules out a body that is present but empty.
            EXPECT_EQ(served.response.body, std::nullopt);
        }
    }
}

TEST(AgentToolServerTests, InitializeFallsBackToTheNewestVersion)
{
    // An unknown version string, a version given as a number, and params that are an array each
    // get the newest version the server knows. A known version is echoed back instead, as the
    // first exchange row shows.
    for (const char* params :
        { R"({"protocolVersion":"1999-01-01"})", R"({"protocolVersion":20250618})", "[]" }) {
        SCOPED_TRACE(params);
        // The params text is spliced in raw, so the array case really sends params as a JSON array
        // rather than an object.
        const ServerCall served
            = serve(QByteArray(R"({"id":1,"method":"initialize","params":)") + params + QByteArray("}"));
        EXPECT_EQ(replyBody(served)["result"]["protocolVersion"].toString(), QStringLiteral("2025-11-25"));
    }
    // With no params at all, the same fallback applies.
    const ServerCall bare = serve(R"({"id":1,"method":"initialize"})");
    EXPECT_EQ(replyBody(bare)["result"]["protocolVersion"].toString(), QStringLiteral("2025-11-25"));
}

TEST(AgentToolServerTests, ToolCallsReachTheExecutor)
{
    // tools/list needs no executor. Its order starts at look_at_page and ends at approve, the same
    // first and last as AgentTool::allCases.
    const ServerCall listed = serve(R"({"id":1,"method":"tools/list"})");
    const QJsonArray tools = replyBody(listed)["result"]["tools"].toArray();
    ASSERT_EQ(tools.size(), 10);
    EXPECT_EQ(tools.first()["name"].toString(), QStringLiteral("look_at_page"));
    EXPECT_EQ(tools.last()["name"].toString(), QStringLiteral("approve"));

    // A tools/call without an id is a notification: the tool is not run and the reply is 202.
    const ServerCall silent = serve(R"({"method":"tools/call","params":{"name":"read_goal"}})");
    EXPECT_TRUE(silent.calls.isEmpty());
    EXPECT_EQ(silent.response.status, 202);

    // Arguments that are not an object reach the executor as an empty object rather than failing
    // the call.
    const ServerCall empty
        = serve(R"({"id":1,"method":"tools/call","params":{"name":"read_goal","arguments":[1]}})");
    ASSERT_EQ(empty.calls.size(), 1);
    EXPECT_EQ(empty.calls.front(), (std::pair<QString, QJsonObject> { "read_goal", {} }));

    // A result with a text part, an image part, the error flag set, and structured content given
    // as JSON bytes.
    AgentToolResult rich { { AgentToolResult::Part::fromText("seen"),
                               AgentToolResult::Part::fromImage(QByteArray("\x89PNG", 4), "image/png") },
        true, QByteArray(R"({"ok":true})") };
    const QJsonValue result = replyBody(
        serve(R"({"id":2,"method":"tools/call","params":{"name":"look_at_page"}})", rich))["result"];
    // The image bytes come back base64-encoded under data, with the MIME type beside them.
    EXPECT_EQ(result["isError"], QJsonValue(true));
    EXPECT_EQ(result["content"][1].toObject(),
        (QJsonObject { { "type", "image" }, { "data", "iVBORw==" }, { "mimeType", "image/png" } }));
    // Structured content bytes are parsed and embedded as a JSON object.
    EXPECT_EQ(result["structuredContent"].toObject(), (QJsonObject { { "ok", true } }));

    // When those bytes do not parse, the key is left out instead of the call failing.
    rich.structuredContent = QByteArray("not json");
    const QJsonValue plain = replyBody(
        serve(R"({"id":3,"method":"tools/call","params":{"name":"look_at_page"}})", rich))["result"];
    EXPECT_FALSE(plain.toObject().contains("structuredContent"));
}

TEST(AgentToolServerTests, BatchMembersWaitForEachOthersTools)
{
    // The executor keeps each answer until the test gives it: the second call must not
    // start while the first is still waiting for the person.
    QList<AgentToolServer::Answer> pending;
    QStringList started;
    std::optional<AgentToolServer::Response> response;
    // The batch holds two tool calls with a ping between them. The executor only stores each
    // answer, so handle returns right after the first tool starts.
    AgentToolServer::handle(
        R"([{"id":1,"method":"tools/call","params":{"name":"ask_person"}},{"id":2,"method":"ping"},
            {"id":3,"method":"tools/call","params":{"name":"read_canvas"}}])",
        [&](AgentTool tool, const QJsonObject&, AgentToolServer::Answer answer) {
            started.append(tool.rawName());
            pending.append(answer);
        },
        [&](AgentToolServer::Response done) { response = done; });
    // Only the first tool has started; the ping needs no executor.
    EXPECT_EQ(started, QStringList { "ask_person" });
    // Answering the first tool lets the batch move past the ping and start the second call.
    pending.takeFirst()(AgentToolResult::text("blue"));
    EXPECT_EQ(started, (QStringList { "ask_person", "read_canvas" }));
    // No reply yet: the whole batch answers in one response, and only once its last tool is done.
    EXPECT_FALSE(response);
    // pending now holds only read_canvas's answer, since takeFirst removed ask_person's.
    pending.first()(AgentToolResult::text("canvas"));
    ASSERT_TRUE(response);
    const auto first = response;
    // Calling the same answer again must neither start anything nor change the finished response.
    pending.first()(AgentToolResult::text("a second answer is ignored"));
    EXPECT_EQ(response, first);
    // Replies keep request order, with the ping's empty result between the two tool results.
    const QJsonArray replies = QJsonDocument::fromJson(*response->body).array();
    ASSERT_EQ(replies.size(), 3);
    EXPECT_EQ(replies[0]["id"].toInt(), 1);
    EXPECT_EQ(replies[0]["result"]["content"][0]["text"].toString(), QStringLiteral("blue"));
    EXPECT_EQ(replies[1]["id"].toInt(), 2);
    EXPECT_EQ(replies[2]["result"]["content"][0]["text"].toString(), QStringLiteral("canvas"));
}

TEST(AgentToolServerTests, BatchesAreBoundedInRequestsAndReplyBytes)
{
    // Builds a batch of count pings with ids 0 to count-1.
    const auto pings = [](qsizetype count) {
        QByteArray body = "[";
        for (qsizetype i = 0; i < count; ++i)
            body += (i ? "," : "") + QByteArray(R"({"id":)") + QByteArray::number(i) + R"(,"method":"ping"})";
        return body + "]";
    };
    // Exactly maximumBatch requests are allowed, and each gets its reply.
    const ServerCall full = serve(pings(AgentToolServer::maximumBatch));
    EXPECT_EQ(full.response.status, 200);
    EXPECT_EQ(replyBody(full).toArray().size(), AgentToolServer::maximumBatch);

    // One error for the whole batch, and nothing run.
    for (const qsizetype count : { AgentToolServer::maximumBatch + 1, qsizetype(10'000) }) {
        // Turning every ping into a tool call shows that an oversized batch is refused before
        // anything runs. The message fixes the limit at 100, however far past it the batch goes.
        const ServerCall refused = serve(pings(count).replace("ping", "tools/call"));
        EXPECT_EQ(refused.response.status, 400);
        EXPECT_TRUE(refused.calls.isEmpty());
        EXPECT_EQ(replyBody(refused).toObject(),
            QJsonDocument::fromJson(R"({"jsonrpc":"2.0","id":null,"error":{"code":-32600,
                "message":"Invalid request: a batch holds at most 100 requests."}})")
                .object());
    }

    // Tools whose replies fill the reply: the calls after that don't run, each that wanted
    // a reply gets an error with its id, and notifications still get none.
    QByteArray calls = "[";
    // Fifty tool calls, each followed by a ping notification. The batch thus holds 100 requests,
    // but only 50 want replies.
    for (int i = 0; i < AgentToolServer::maximumBatch / 2; ++i)
        calls += (i ? "," : "") + QByteArray(R"({"id":)") + QByteArray::number(i)
            + R"(,"method":"tools/call","params":{"name":"read_canvas"}},{"method":"ping"})";
    calls += "]";
    const QString large(300'000, u'w');
    const ServerCall capped = serve(calls, AgentToolResult::text(large));
    // As the formula expects, calls run until the reply first grows past maximumBatchReply. The
    // call that crosses the line still runs and is kept. For example, a 1,000,000-character limit
    // fits three 300,000-character replies, the fourth crosses it, and ran is 4.
    const qsizetype ran = AgentToolServer::maximumBatchReply / large.size() + 1;
    EXPECT_EQ(capped.calls.size(), ran);
    // The reply may overrun the limit by at most the crossing call's text. The extra 10,000 bytes
    // cover the JSON wrapping and the short error replies.
    EXPECT_LT(capped.response.body->size(), AgentToolServer::maximumBatchReply + large.size() + 10'000);
    const QJsonArray replies = replyBody(capped).toArray();
    // Pings are notifications, so there is one reply per tool call, whether it ran or was refused.
    ASSERT_EQ(replies.size(), AgentToolServer::maximumBatch / 2);
    EXPECT_EQ(replies[ran - 1]["result"]["content"][0]["text"].toString(), large);
    // The first call that did not run still gets its own id back.
    EXPECT_EQ(replies[ran]["id"].toInt(), ran);
    // The last call, id 49, carries server error -32000, telling the client to resend it alone.
    EXPECT_EQ(replies.last().toObject(),
        QJsonDocument::fromJson(R"({"jsonrpc":"2.0","id":49,"error":{"code":-32000,
            "message":"Not run: the batch's reply is full. Send this request again on its own."}})")
            .object());
}

TEST(AgentToolServerTests, NumericIdsComeBackAsSent)
{
    // Ids beyond 2^53 lose precision as doubles. These values check that 64-bit integers and a
    // fraction come back digit for digit.
    for (const QByteArray id :
        { "9007199254740993", "-9007199254740993", "9223372036854775807", "-9223372036854775807", "1.5" }) {
        SCOPED_TRACE(id.constData());
        const ServerCall single = serve(R"({"id":)" + id + R"(,"method":"ping"})");
        // The body is compared as bytes, so the expected keys are in sorted order.
        EXPECT_EQ(single.response.body, R"({"id":)" + id + R"(,"jsonrpc":"2.0","result":{}})");
        const ServerCall batch = serve(R"([{"id":)" + id + R"(,"method":"ping"}])");
        EXPECT_EQ(batch.response.body, R"([{"id":)" + id + R"(,"jsonrpc":"2.0","result":{}}])");
    }
    // Beyond 64 bits the number would come back rounded: refused, under no id. The lowest
    // 64-bit number is where lower ones round to.
    for (const QByteArray id : { "9223372036854775808", "18446744073709551617", "-9223372036854775809",
             "-9223372036854775808", "1e30" }) {
        SCOPED_TRACE(id.constData());
        // Each refused id comes with a tools/call, so the test also proves the tool never runs.
        const ServerCall served
            = serve(R"({"id":)" + id + R"(,"method":"tools/call","params":{"name":"read_goal"}})");
        EXPECT_TRUE(served.calls.isEmpty());
        // The refusal carries a null id, since the sent id could not be echoed exactly.
        EXPECT_EQ(served.response.body,
            R"({"error":{"code":-32600,"message":"Invalid request: the id is too large."},"id":null,"jsonrpc":"2.0"})");
    }
}

TEST(AgentToolServerTests, ClaudeConfigNamesTheEndpoint)
{
    const QUrl url(QStringLiteral("http://127.0.0.1:4321/mcp/0123abcd"));
    // The config text must parse as JSON naming one HTTP server entry whose url is the given URL
    // unchanged.
    const QJsonObject config = QJsonDocument::fromJson(AgentToolServer::claudeConfig(url).toUtf8()).object();
    EXPECT_EQ(config,
        (QJsonObject { { "mcpServers",
            QJsonObject {
                { "quillhaven", QJsonObject { { "type", "http" }, { "url", url.toString() } } } } } }));
}

} // namespace
} // namespace qh
