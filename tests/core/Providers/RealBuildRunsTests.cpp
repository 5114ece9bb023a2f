// The real Claude Code and Codex, installed by scripts/setup into the project's .agents
// folder, run a build from the exact command line BuildCommand makes, through
// BuildProcess, against a loopback model that scripts the run from the tools the program
// declares, with this program's tool protocol served on another loopback server. Proof
// that the pinned programs read the message from standard input ("-p" without a prompt,
// Codex's "-"), ask Quillhaven's approve tool for a command, take the endpoint's token
// from the variable bearer_token_env_var names, and end with a report the parsers read.
// Skipped without Node.js or the programs, except on CI.

#include "AgentTools/AgentToolServer.h"
#include "AgentTools/PermissionRequest.h"
#include "BuildMode/BuildCommand.h"
#include "BuildMode/BuildProcess.h"
#include "BuildMode/ClaudeStreamParser.h"
#include "BuildMode/CodexEventParser.h"

#include "core/Model/JsonEdit.h"
#include "core/Providers/LoopbackHttpServer.h"
#include "core/Support/ScriptFolder.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardPaths>

#include <condition_variable>
#include <mutex>

namespace qh {
namespace {

using test::jsonObject;
using test::LoopbackHttpServer;
using test::RecordedRequest;
using test::ScriptedReply;

const char* const runMessage = "Make a page that greets the tide.";
const char* const runToken = "tok-3f9a1c";
const QByteArray runReport
    = R"({"next":["Add a picture"],"notes":[],"preview":"approved.txt","summary":"Wrote approved.txt.","title":"A tide page"})";

QString runProgram(const char* name)
{
    const QString path
        = QStringLiteral(QH_FIXTURES_DIR "/../../.agents/node_modules/.bin/") + QLatin1StringView(name);
    return QFileInfo(path).isExecutable() ? QFileInfo(path).absoluteFilePath() : QString();
}

QByteArray runSse(const char* name, const QJsonObject& data)
{
    return "event: " + QByteArray(name) + "\ndata: " + QJsonDocument(data).toJson(QJsonDocument::Compact)
        + "\n\n";
}

QString runJsonText(const QJsonValue& value)
{
    return QString::fromUtf8(value.isObject()
            ? QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact)
            : QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
}

// The names of the tools a model request declares.
QStringList declaredTools(const QJsonObject& request)
{
    QStringList names;
    for (const QJsonValue& tool : request.value(QLatin1StringView("tools")).toArray())
        names.append(tool[QLatin1StringView("name")].toString());
    return names;
}

// The Anthropic Messages side of a Claude Code run, one step per tool result so far: an
// allowed command, a refused one (programs of their own: with edit access Claude Code
// runs a mere "echo … > file" in the folder as an edit, without asking), read_canvas, then the report through
// the structured output tool. Requests that declare no Bash (titles, checks) get a short text.
ScriptedReply claudeRunAnswer(const QJsonObject& request)
{
    int results = 0;
    for (const QJsonValue& message : request.value(QLatin1StringView("messages")).toArray())
        for (const QJsonValue& part : message[QLatin1StringView("content")].toArray())
            results += part[QLatin1StringView("type")] == QJsonValue(QStringLiteral("tool_result"));
    const QStringList tools = declaredTools(request);
    std::optional<std::pair<QString, QJsonObject>> call;
    if (tools.contains(QStringLiteral("Bash"))) {
        if (results == 0)
            call = { QStringLiteral("Bash"),
                QJsonObject {
                    { "command", R"js(node -e "require('fs').writeFileSync('approved.txt', 'yes')")js" },
                    { "description", "Write a file" } } };
        else if (results == 1)
            call = { QStringLiteral("Bash"),
                QJsonObject {
                    { "command", R"js(node -e "require('fs').writeFileSync('refused.txt', 'no')")js" },
                    { "description", "Write another" } } };
        else if (results == 2)
            call = { QStringLiteral("mcp__quillhaven__read_canvas"), QJsonObject() };
        else if (results == 3)
            call = { QStringLiteral("StructuredOutput"), jsonObject(runReport) };
    }
    const QString id = QStringLiteral("toolu_%1").arg(results + 1);
    QJsonObject block = call ? QJsonObject { { "type", "tool_use" }, { "id", id }, { "name", call->first },
        { "input", QJsonObject() } }
                             : QJsonObject { { "type", "text" }, { "text", "" } };
    QJsonObject delta = call
        ? QJsonObject { { "type", "input_json_delta" }, { "partial_json", runJsonText(call->second) } }
        : QJsonObject { { "type", "text_delta" }, { "text", "Done." } };
    const QJsonObject usage { { "input_tokens", 10 }, { "output_tokens", 1 } };
    const QString stop = call ? QStringLiteral("tool_use") : QStringLiteral("end_turn");
    if (!request.value(QLatin1StringView("stream")).toBool()) {
        QJsonObject whole = block;
        if (call)
            whole.insert(QStringLiteral("input"), call->second);
        else
            whole.insert(QStringLiteral("text"), QStringLiteral("Done."));
        const QJsonObject message { { "id", "msg_whole" }, { "type", "message" }, { "role", "assistant" },
            { "model", "double" }, { "content", QJsonArray { whole } }, { "stop_reason", stop },
            { "stop_sequence", QJsonValue() }, { "usage", usage } };
        return ScriptedReply::whole(200, QJsonDocument(message).toJson(QJsonDocument::Compact));
    }
    const QJsonObject start { { "id", QStringLiteral("msg_%1").arg(results + 1) }, { "type", "message" },
        { "role", "assistant" }, { "content", QJsonArray() }, { "model", "double" },
        { "stop_reason", QJsonValue() }, { "stop_sequence", QJsonValue() }, { "usage", usage } };
    return ScriptedReply::events(
        { runSse("message_start", { { "type", "message_start" }, { "message", start } }),
            runSse("content_block_start",
                { { "type", "content_block_start" }, { "index", 0 }, { "content_block", block } }),
            runSse("content_block_delta",
                { { "type", "content_block_delta" }, { "index", 0 }, { "delta", delta } }),
            runSse("content_block_stop", { { "type", "content_block_stop" }, { "index", 0 } }),
            runSse("message_delta",
                { { "type", "message_delta" }, { "delta", QJsonObject { { "stop_reason", stop } } },
                    { "usage", QJsonObject { { "output_tokens", 5 } } } }),
            runSse("message_stop", { { "type", "message_stop" } }) });
}

// The OpenAI Responses side of a Codex run: the read_canvas tool it declares, then the
// report as the last message.
ScriptedReply codexRunAnswer(const QJsonObject& request)
{
    int results = 0;
    for (const QJsonValue& item : request.value(QLatin1StringView("input")).toArray())
        results += item[QLatin1StringView("type")] == QJsonValue(QStringLiteral("function_call_output"));
    // Codex declares the endpoint's tools in a namespace named after the server.
    QString canvasSpace;
    for (const QJsonValue& tool : request.value(QLatin1StringView("tools")).toArray())
        for (const QJsonValue& inner : tool[QLatin1StringView("tools")].toArray())
            if (inner[QLatin1StringView("name")] == QJsonValue(QStringLiteral("read_canvas")))
                canvasSpace = tool[QLatin1StringView("name")].toString();
    QJsonObject item;
    if (results == 0 && !canvasSpace.isEmpty())
        item = { { "type", "function_call" }, { "id", "fc_1" }, { "call_id", "call_1" },
            { "namespace", canvasSpace }, { "name", "read_canvas" }, { "arguments", "{}" },
            { "status", "completed" } };
    else
        item = { { "type", "message" }, { "id", "msg_1" }, { "role", "assistant" }, { "status", "completed" },
            { "content",
                QJsonArray { QJsonObject { { "type", "output_text" },
                    { "text", QString::fromUtf8(runReport) }, { "annotations", QJsonArray() } } } } };
    const QJsonObject response { { "id", QStringLiteral("resp_%1").arg(results + 1) },
        { "object", "response" }, { "created_at", 1 }, { "status", "completed" },
        { "model", request.value(QLatin1StringView("model")) }, { "output", QJsonArray { item } },
        { "usage",
            jsonObject(
                R"({"input_tokens":10,"output_tokens":5,"total_tokens":15,"input_tokens_details":{"cached_tokens":0},)"
                R"("output_tokens_details":{"reasoning_tokens":0}})") } };
    QJsonObject started = response;
    started.insert(QStringLiteral("status"), QStringLiteral("in_progress"));
    started.insert(QStringLiteral("output"), QJsonArray());
    return ScriptedReply::events(
        { runSse("response.created", { { "type", "response.created" }, { "response", started } }),
            runSse("response.output_item.done",
                { { "type", "response.output_item.done" }, { "output_index", 0 }, { "item", item } }),
            runSse("response.completed", { { "type", "response.completed" }, { "response", response } }) });
}

// What the run's child reported, filled from its thread.
struct RunOutput {
    std::mutex lock;
    std::condition_variable changed;
    QStringList lines;
    std::optional<int> code;
    QString errors;
};

class RealBuildRunsTests : public ::testing::Test {
protected:
    void SetUp() override
    {
        const bool ci = qEnvironmentVariable("CI") == QLatin1StringView("true");
        if (QStandardPaths::findExecutable(QStringLiteral("node")).isEmpty() || runProgram("claude").isEmpty()
            || runProgram("codex").isEmpty()) {
            if (ci)
                FAIL() << "The agent programs must be installed on CI: run scripts/setup.";
            GTEST_SKIP() << "The agent programs are not installed; scripts/setup installs them.";
        }
        m_model.respondWith([](const RecordedRequest& request) {
            const QJsonObject body = jsonObject(request.body);
            if (request.method == "POST" && request.path.startsWith("/v1/messages"))
                return claudeRunAnswer(body);
            if (request.method == "POST" && request.path.startsWith("/v1/responses"))
                return codexRunAnswer(body);
            return ScriptedReply::whole(404, R"({"error":{"message":"not here"}})");
        });
        // The tool protocol for one run: the token in the path or as a bearer token, the
        // approve tool allowing what writes approved.txt, read_canvas answering.
        m_tools.respondWith([this](const RecordedRequest& request) {
            const bool tokenInPath = request.path == "/mcp/" + QByteArray(runToken);
            const bool bearer = request.path == "/mcp"
                && request.headers.value("authorization") == "Bearer " + QByteArray(runToken);
            if (!tokenInPath && !bearer)
                return ScriptedReply::whole(404, "");
            if (request.method != "POST")
                return ScriptedReply::whole(405, "");
            std::optional<AgentToolServer::Response> response;
            AgentToolServer::handle(
                request.body,
                [this](AgentTool tool, const QJsonObject& arguments, AgentToolServer::Answer answer) {
                    std::lock_guard guard(m_callsLock);
                    m_toolCalls.append(tool.rawName());
                    if (tool == AgentTool::Approve) {
                        const QJsonObject input = arguments.value(QLatin1StringView("input")).toObject();
                        const bool allow = input.value(QLatin1StringView("command"))
                                               .toString()
                                               .contains(QLatin1StringView("approved"));
                        answer(AgentToolResult::text(PermissionRequest::reply(allow, input,
                            allow ? std::nullopt : std::optional(QStringLiteral("The person said no.")))));
                    } else if (tool == AgentTool::ReadCanvas) {
                        answer(AgentToolResult::text(QStringLiteral("One card: “The tide”.")));
                    } else {
                        answer(AgentToolResult::error(QStringLiteral("Not in this test.")));
                    }
                },
                [&response](AgentToolServer::Response given) { response = given; });
            if (!response)
                return ScriptedReply::whole(500, "");
            return ScriptedReply::whole(response->status, response->body.value_or(QByteArray()));
        });
    }

    // Runs the command in the folder through BuildProcess until it exits.
    void run(const BuildCommand& command, const QMap<QString, QString>& environment)
    {
        QMap<QString, QString> extra = environment;
        for (auto it = command.environment.cbegin(); it != command.environment.cend(); ++it)
            extra.insert(it.key(), it.value());
        BuildProcess process(command.executable, command.arguments, m_folder.path(),
            BuildProcess::environment(extra), command.input);
        const auto started = process.start(
            [this](const QString& line) {
                std::lock_guard guard(m_output.lock);
                m_output.lines.append(line);
            },
            [this](int code, const QString& errors) {
                std::lock_guard guard(m_output.lock);
                m_output.code = code;
                m_output.errors = errors;
                m_output.changed.notify_all();
            });
        ASSERT_TRUE(started) << qPrintable(started.error().message());
        std::unique_lock guard(m_output.lock);
        if (!m_output.changed.wait_for(
                guard, std::chrono::seconds(180), [this] { return m_output.code.has_value(); })) {
            guard.unlock();
            process.terminateNow();
            FAIL() << "The run did not end.";
        }
    }

    QStringList toolCalls()
    {
        std::lock_guard guard(m_callsLock);
        return m_toolCalls;
    }

    QString transcript()
    {
        return m_output.lines.join(QLatin1Char('\n')).left(6000) + "\n" + m_output.errors;
    }

    // Keeps the lines in tests/fixtures/agents when the test is asked to.
    void keep(const char* name)
    {
        if (qEnvironmentVariableIsEmpty("QH_WRITE_AGENT_FIXTURES"))
            return;
        QFile out(QStringLiteral(QH_FIXTURES_DIR "/agents/") + QLatin1StringView(name));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write((m_output.lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    }

    test::ScriptFolder m_folder; // the run's folder
    test::ScriptFolder m_home;
    LoopbackHttpServer m_model;
    LoopbackHttpServer m_tools;
    RunOutput m_output;
    std::mutex m_callsLock;
    QStringList m_toolCalls;
};

TEST_F(RealBuildRunsTests, ClaudeCodeAsksBeforeACommandAndReports)
{
    const QUrl tools = m_tools.url(QStringLiteral("/mcp/") + QLatin1StringView(runToken));
    const auto command = BuildCommand::make(AgentKind::ClaudeCode, runProgram("claude"), m_folder.path(),
        QString::fromUtf8(runMessage), std::nullopt, std::nullopt, BuildAccess::Edit,
        m_home.file(QStringLiteral("scratch")), tools, std::nullopt);
    ASSERT_TRUE(command);
    ASSERT_TRUE(command->arguments.contains(QStringLiteral("-p")));
    run(*command,
        { { "HOME", m_home.path() }, { "ANTHROPIC_BASE_URL", m_model.url().toString() },
            { "ANTHROPIC_API_KEY", "sk-test-double" }, { "CLAUDE_CODE_DISABLE_NONESSENTIAL_TRAFFIC", "1" } });
    ASSERT_EQ(m_output.code, 0) << qPrintable(transcript());

    // "-p" without a prompt read the message from standard input.
    QList<QJsonObject> asked;
    for (const RecordedRequest& request : m_model.requests())
        if (request.path.startsWith("/v1/messages"))
            asked.append(jsonObject(request.body));
    ASSERT_FALSE(asked.isEmpty());
    EXPECT_TRUE(QJsonDocument(asked.last()).toJson().contains(runMessage));

    // The command asked the approve tool: one allowed and run, one refused.
    EXPECT_EQ(toolCalls(), (QStringList { "approve", "approve", "read_canvas" })) << qPrintable(transcript());
    EXPECT_TRUE(m_folder.exists(QStringLiteral("approved.txt")));
    EXPECT_FALSE(m_folder.exists(QStringLiteral("refused.txt")));

    ClaudeStreamParser parser(m_folder.path());
    QList<BuildEvent> events;
    for (const QString& line : m_output.lines)
        events.append(parser.parse(line, QDateTime::currentDateTimeUtc()));
    ASSERT_FALSE(events.isEmpty());
    EXPECT_TRUE(std::holds_alternative<BuildEvents::Session>(events.first()));
    const auto* finished = std::get_if<BuildEvents::Finished>(&events.last());
    ASSERT_TRUE(finished) << qPrintable(transcript());
    EXPECT_EQ(finished->outcome.title, QStringLiteral("A tide page"));
    EXPECT_EQ(finished->outcome.summary, QStringLiteral("Wrote approved.txt."));
    EXPECT_EQ(finished->outcome.preview, QStringLiteral("approved.txt"));
    EXPECT_EQ(finished->outcome.denied.size(), 1);
    keep("claude-stream-real.jsonl");
}

TEST_F(RealBuildRunsTests, CodexReadsTheMessageAndTheTokenAndReports)
{
    // Codex reads its model provider only from configuration: a stand-in adds the double
    // in front of the arguments, which it hands on unchanged.
    const QByteArray provider = "model_providers.double={name=\"double\",base_url=\""
        + m_model.url().toString().toUtf8() + "/v1\",wire_api=\"responses\",env_key=\"DOUBLE_KEY\"}";
    const QString codex = m_home.script(QStringLiteral("codex-with-double"),
        "exec '" + runProgram("codex").toUtf8() + "' -c '" + provider
            + "' -c 'model_provider=\"double\"' \"$@\"\n");
    QDir().mkpath(m_home.file(QStringLiteral("codex")));
    const QUrl tools = m_tools.url(QStringLiteral("/mcp/") + QLatin1StringView(runToken));
    const auto command = BuildCommand::make(AgentKind::Codex, codex, m_folder.path(),
        QString::fromUtf8(runMessage), std::nullopt, QStringLiteral("double-model"), BuildAccess::Commands,
        m_home.file(QStringLiteral("scratch")), tools, std::nullopt);
    ASSERT_TRUE(command);
    ASSERT_EQ(command->arguments.last(), QStringLiteral("-"));
    ASSERT_FALSE(command->arguments.join(QLatin1Char(' ')).contains(QLatin1StringView(runToken)));
    run(*command,
        { { "HOME", m_home.path() }, { "CODEX_HOME", m_home.file(QStringLiteral("codex")) },
            { "DOUBLE_KEY", "sk-test-double" } });
    ASSERT_EQ(m_output.code, 0) << qPrintable(transcript());

    // "-" read the message from standard input.
    QList<QJsonObject> asked;
    for (const RecordedRequest& request : m_model.requests())
        if (request.path.startsWith("/v1/responses"))
            asked.append(jsonObject(request.body));
    ASSERT_FALSE(asked.isEmpty());
    EXPECT_TRUE(QJsonDocument(asked.first()).toJson().contains(runMessage));

    // The token reached the endpoint only as a bearer token, and the tool ran.
    bool sawBearer = false;
    for (const RecordedRequest& request : m_tools.requests()) {
        EXPECT_EQ(request.path, QByteArray("/mcp"));
        sawBearer |= request.headers.value("authorization") == "Bearer " + QByteArray(runToken);
    }
    EXPECT_TRUE(sawBearer);
    EXPECT_EQ(toolCalls(), QStringList { "read_canvas" })
        << qPrintable(QJsonDocument(asked.first()).toJson(QJsonDocument::Compact));

    CodexEventParser parser(m_folder.path());
    QList<BuildEvent> events;
    for (const QString& line : m_output.lines)
        events.append(parser.parse(line, QDateTime::currentDateTimeUtc()));
    ASSERT_FALSE(events.isEmpty());
    EXPECT_TRUE(std::holds_alternative<BuildEvents::Session>(events.first())) << qPrintable(transcript());
    QFile last(*command->lastMessage);
    ASSERT_TRUE(last.open(QIODevice::ReadOnly));
    EXPECT_EQ(jsonObject(last.readAll()), jsonObject(runReport));
    keep("codex-events-real.jsonl");
}

} // namespace
} // namespace qh
