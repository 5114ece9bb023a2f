// The coding agents' model double: the protocol it speaks, checked on the wire, and the
// real Claude Code following its scripts, two conversations side by side, or ending with
// a clear problem when it can't follow one. The real-agent tests skip without Node.js or
// the pinned program, except on CI.

#include "BuildMode/BuildCommand.h"
#include "BuildMode/BuildProcess.h"

#include "core/Model/JsonEdit.h"
#include "core/Support/ScriptFolder.h"
#include "support/AgentModelDouble.h"
#include "support/PinnedAgents.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpSocket>
#include <QTest>

#include <atomic>
#include <mutex>

namespace qh::test {
namespace {

using namespace std::chrono_literals;

// Holds the status code and body of one raw HTTP reply; both stay at their defaults when the
// connection fails.
struct WireReply {
    int status = 0;
    QByteArray body;
};

// One POST to the double on a plain socket, read until it closes.
WireReply postToDouble(const QUrl& base, const QByteArray& path, const QJsonObject& body)
{
    // Runs on a worker thread through onWorker. It waits up to 5 seconds to connect and up to 10
    // seconds for each further read.
    return onWorker([&] {
        QTcpSocket socket;
        socket.connectToHost(base.host(), quint16(base.port()));
        if (!socket.waitForConnected(5000))
            return WireReply {};
        const QByteArray bytes = QJsonDocument(body).toJson(QJsonDocument::Compact);
        // A hand-written HTTP/1.1 POST whose Content-Length is the size of the compact JSON body.
        // Reading ends when the double closes the connection or when 10 seconds pass with nothing
        // new.
        socket.write("POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
            + "Content-Length: " + QByteArray::number(bytes.size()) + "\r\n\r\n" + bytes);
        QByteArray reply;
        while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(10000))
            reply += socket.readAll();
        // Picks up any bytes that arrived together with the close.
        reply += socket.readAll();
        const qsizetype headEnd = reply.indexOf("\r\n\r\n");
        // The status is the second space-separated word of the status line; for example, "HTTP/1.1
        // 200 OK" gives 200. The body is everything after the first blank line.
        return WireReply { reply.split(' ').value(1).toInt(), reply.mid(headEnd + 4) };
    });
}

QJsonArray toolList(const QStringList& names)
{
    // Builds a Messages-style tool list with one object per name, each holding only its name.
    QJsonArray tools;
    for (const QString& name : names)
        tools.append(QJsonObject { { "name", name } });
    return tools;
}

// A Messages request of a conversation that opens with `opening` and holds `results`
// tool results.
QJsonObject messagesRequest(const QString& opening, int results, const QStringList& tools, bool stream)
{
    // The opening user text carries the marker that selects the script. Each result adds an empty
    // assistant turn and a user turn holding one tool_result. The count of tool results picks the
    // step: 0 results gives step index 0, 1 gives the report, and 2 gives the closing text.
    QJsonArray messages { QJsonObject { { "role", "user" },
        { "content", QJsonArray { QJsonObject { { "type", "text" }, { "text", opening } } } } } };
    for (int i = 0; i < results; ++i) {
        messages.append(QJsonObject { { "role", "assistant" }, { "content", QJsonArray() } });
        messages.append(QJsonObject { { "role", "user" },
            { "content",
                QJsonArray { QJsonObject {
                    { "type", "tool_result" }, { "tool_use_id", "t" }, { "content", "ok" } } } } });
    }
    return { { "model", "claude-double" }, { "stream", stream }, { "messages", messages },
        { "tools", toolList(tools) } };
}

// Offering StructuredOutput lets the report come back as a call to that tool instead of as text.
const QStringList claudeTools { "Bash", "Write", "StructuredOutput" };

class AgentModelDoubleWireTests : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Two scripts, each a tool call followed by a report, keyed by a marker that is looked for
        // in the conversation's opening.
        m_double.script(QStringLiteral("Way 1 of 3"),
            { ModelStep::call(QStringLiteral("Bash"), { { "command", "echo one" } }),
                ModelStep::report({ { "title", "Way one" } }) });
        m_double.script(QStringLiteral("Way 2 of 3"),
            { ModelStep::call(QStringLiteral("Write"), { { "file_path", "two.html" } }),
                ModelStep::report({ { "title", "Way two" } }) });
    }

    AgentModelDouble m_double;
};

TEST_F(AgentModelDoubleWireTests, EachConversationGetsTheStepOfItsOwnScript)
{
    struct Case {
        const char* name;
        QString opening;
        int results;
        QStringList tools;
        bool stream;
        QList<QByteArray> expected;
    };
    // The marker may sit anywhere in the opening, as in "Make it. Way 2 of 3". A streamed call
    // sends the tool input as partial_json inside events, while a whole reply carries it as an
    // object. Once the tool results outnumber the steps, the answer is "Done." with end_turn. A
    // request with no marker and no tools gets "Done." too.
    const QList<Case> cases {
        { "the first step, streamed", "Make it. Way 2 of 3", 0, claudeTools, true,
            { "event: content_block_start", R"("type":"tool_use")", R"("name":"Write")",
                R"("partial_json":"{\"file_path\":\"two.html\"}")", R"("stop_reason":"tool_use")" } },
        { "the other way's first step, whole", "Make it. Way 1 of 3", 0, claudeTools, false,
            { R"("name":"Bash")", R"("input":{"command":"echo one"})", R"("stop_reason":"tool_use")" } },
        { "the report through the structured-output tool", "Way 2 of 3", 1, claudeTools, false,
            { R"("name":"StructuredOutput")", R"("input":{"title":"Way two"})" } },
        { "the report as text without that tool", "Way 2 of 3", 1, { "Bash", "Write" }, false,
            { R"("type":"text")", R"("text":"{\"title\":\"Way two\"}")", R"("stop_reason":"end_turn")" } },
        { "a closing text once the steps are spent", "Way 1 of 3", 2, claudeTools, true,
            { R"("text":"Done.")", R"("stop_reason":"end_turn")" } },
        { "a side request without tools", "Give this a title", 0, {}, false, { R"("text":"Done.")" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WireReply reply = postToDouble(m_double.url(), "/v1/messages?beta=true",
            messagesRequest(c.opening, c.results, c.tools, c.stream));
        EXPECT_EQ(reply.status, 200);
        for (const QByteArray& piece : c.expected)
            EXPECT_TRUE(reply.body.contains(piece)) << piece.constData() << " in " << reply.body.constData();
    }
    // Nothing was refused.
    EXPECT_EQ(m_double.problems(), QStringList());
    // Every request was recorded with the script and step that answered it.
    const QList<ModelExchange> exchanges = m_double.exchanges();
    // There is one exchange per request, and the path is kept without its query string. A
    // conversation with no script is recorded with step -1. Way 2's conversation holds the three
    // requests of cases 0, 2 and 3.
    ASSERT_EQ(exchanges.size(), cases.size());
    EXPECT_EQ(exchanges[0].marker, QStringLiteral("Way 2 of 3"));
    EXPECT_EQ(exchanges[0].step, 0);
    EXPECT_TRUE(exchanges[0].streamed);
    EXPECT_EQ(exchanges[0].path, QByteArray("/v1/messages"));
    EXPECT_EQ(exchanges[4].step, 2);
    EXPECT_EQ(exchanges[5].step, -1);
    EXPECT_EQ(m_double.conversation(QStringLiteral("Way 2 of 3")).size(), 3);
}

TEST_F(AgentModelDoubleWireTests, WhatNoScriptAnswersIsAProblemAndAnError)
{
    struct Case {
        const char* name;
        QJsonObject request;
        QString problem;
    };
    // Way 3 has no script. Way 1 with 3 results is past its two steps and the closing text. Way
    // 2's first step calls Write, but the request offers only Bash. Problem texts count steps from
    // 1.
    const QList<Case> cases {
        { "no marker matches", messagesRequest("Way 3 of 3", 0, claudeTools, true),
            "no script's marker is in the conversation's opening: \"Way 3 of 3\"" },
        { "past the closing text", messagesRequest("Way 1 of 3", 3, claudeTools, true),
            "the script \"Way 1 of 3\" has 2 steps, and the conversation holds 3 tool results" },
        { "a tool the agent doesn't offer", messagesRequest("Way 2 of 3", 0, { "Bash" }, false),
            "step 1 of the script \"Way 2 of 3\" calls Write, which the request doesn't offer (Bash)" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WireReply reply = postToDouble(m_double.url(), "/v1/messages", c.request);
        // Each refusal is a 400 with an invalid_request_error whose message is the fixed prefix
        // plus the problem. Each problem is also kept, in order, in problems().
        EXPECT_EQ(reply.status, 400);
        EXPECT_TRUE(reply.body.contains(R"("type":"invalid_request_error")")) << reply.body.constData();
        EXPECT_EQ(
            jsonObject(reply.body).value(QLatin1StringView("error"))[QLatin1StringView("message")].toString(),
            QStringLiteral("The model double can't answer: ") + c.problem);
    }
    EXPECT_EQ(m_double.problems().size(), cases.size());
    EXPECT_EQ(m_double.problems().value(2), cases[2].problem);
}

TEST(AgentModelDoubleTests, CodexGetsServerToolsInTheirNamespaceAndTheReportAsItsMessage)
{
    AgentModelDouble model;
    // The call step waits 200 ms before answering, which the elapsed check below measures.
    model.script(QStringLiteral("tide"),
        { ModelStep::call(QStringLiteral("mcp__quillhaven__read_canvas"), { { "depth", 1 } }, 200ms),
            ModelStep::report({ { "title", "A tide page" } }) });
    // Tools are given in Responses form: a plain function, plus a namespace entry whose tools
    // carry short names. The script names the full prefixed tool, and the double answers with the
    // short name and its namespace.
    const QJsonArray tools { QJsonObject { { "type", "function" }, { "name", "shell" } },
        QJsonObject { { "type", "namespace" }, { "name", "mcp__quillhaven__" },
            { "tools", toolList({ "read_canvas", "ask_person" }) } } };
    // The input holds a developer message and then the user message whose text holds the marker
    // "tide".
    QJsonArray input { QJsonObject {
                           { "type", "message" }, { "role", "developer" }, { "content", "Rules." } },
        QJsonObject { { "type", "message" }, { "role", "user" },
            { "content",
                QJsonArray { QJsonObject { { "type", "input_text" }, { "text", "Greet the tide." } } } } } };
    QElapsedTimer clock;
    clock.start();
    const WireReply call = postToDouble(model.url(), "/v1/responses",
        { { "model", "double-model" }, { "stream", true }, { "input", input }, { "tools", tools } });
    // The step's delay is the model thinking before it answers.
    EXPECT_GE(clock.elapsed(), 200);
    EXPECT_EQ(call.status, 200);
    for (const QByteArray& piece :
        { QByteArray("event: response.output_item.done"), QByteArray(R"("type":"function_call")"),
            QByteArray(R"("name":"read_canvas")"), QByteArray(R"("namespace":"mcp__quillhaven__")"),
            QByteArray(R"("arguments":"{\"depth\":1}")"), QByteArray("event: response.completed") })
        EXPECT_TRUE(call.body.contains(piece)) << piece.constData() << " in " << call.body.constData();

    // A function_call_output moves the conversation to the report step. That step comes back as a
    // completed message whose text is the report JSON, not as a tool call.
    input.append(
        QJsonObject { { "type", "function_call_output" }, { "call_id", "c" }, { "output", "One card." } });
    const WireReply report = postToDouble(model.url(), "/v1/responses",
        { { "model", "double-model" }, { "stream", false }, { "input", input }, { "tools", tools } });
    const QJsonObject response = jsonObject(report.body);
    EXPECT_EQ(response["status"], QJsonValue(QStringLiteral("completed")));
    EXPECT_EQ(response["output"][0]["type"], QJsonValue(QStringLiteral("message")));
    EXPECT_EQ(response["output"][0]["content"][0]["text"],
        QJsonValue(QStringLiteral(R"({"title":"A tide page"})")));
    EXPECT_EQ(model.problems(), QStringList());
}

// A run of the pinned Claude Code in a folder of its own, its lines and exit kept.
class ClaudeRun {
public:
    // Starts the run with the message; the scripts it meets must be in place.
    void start(const AgentModelDouble& model, const QString& message)
    {
        // Builds the pinned agent's command in this run's folder, with edit access and a scratch
        // file under the run's home. If this fails, nothing is started and waitForEnd returns
        // false, because m_process stays null.
        const auto command = BuildCommand::make(AgentKind::ClaudeCode, pinnedAgent(QStringLiteral("claude")),
            m_folder.path(), message, std::nullopt, std::nullopt, BuildAccess::Edit,
            m_home.file(QStringLiteral("scratch")), std::nullopt, std::nullopt);
        EXPECT_TRUE(command) << qPrintable(command.error().message());
        if (!command)
            return;
        QMap<QString, QString> environment = command->environment;
        // The double's environment entries are merged over the command's own, and HOME is then
        // pointed at the run's own folder.
        environment.insert(model.claudeEnvironment());
        environment.insert(QStringLiteral("HOME"), m_home.path());
        m_process = std::make_unique<BuildProcess>(command->executable, command->arguments, m_folder.path(),
            BuildProcess::environment(environment), command->input);
        // The line callback appends under m_lock, which transcript() also takes. The exit callback
        // stores the code; m_code starts at -1, so m_code >= 0 marks the end.
        const auto started = m_process->start(
            [this](const QString& line) {
                std::lock_guard guard(m_lock);
                m_lines.append(line);
            },
            [this](int code, const QString&) { m_code = code; });
        EXPECT_TRUE(started) << qPrintable(started.error().message());
    }
    ~ClaudeRun()
    {
        // A run still going when the object is destroyed is terminated.
        if (m_process && m_code < 0)
            m_process->terminateNow();
    }

    // Waits for the run's end; false when it didn't end in time.
    bool waitForEnd(std::chrono::seconds limit)
    {
        // Returns false at once when no process was made; otherwise it polls until an exit code
        // arrives or the limit, given in milliseconds, passes.
        return m_process && test::waitFor([this] { return m_code >= 0; }, int(limit.count() * 1000));
    }
    int code() const { return m_code; }
    // The canonical path of the run's folder, which the scripts use as the directory for way.txt.
    QString folder() const { return QFileInfo(m_folder.path()).canonicalFilePath(); }
    QByteArray read(const QString& name) const { return m_folder.read(name); }
    QString transcript()
    {
        std::lock_guard guard(m_lock);
        return m_lines.join(u'\n');
    }

private:
    ScriptFolder m_folder;
    ScriptFolder m_home;
    std::unique_ptr<BuildProcess> m_process;
    std::mutex m_lock;
    QStringList m_lines;
    // Atomic because the exit callback writes it while the test thread polls it.
    std::atomic<int> m_code { -1 };
};

TEST(RealClaudeModelDoubleTests, TwoRunsSideBySideEachFollowItsOwnScript)
{
    QH_REQUIRE_PINNED_AGENTS(QStringLiteral("claude"));
    AgentModelDouble model;
    // Each script writes that way's text to way.txt in its run's folder after a 300 ms delay. It
    // then reports title, summary, notes, next and preview.
    const auto wayScript = [](const QString& way, const QString& folder) {
        return QList<ModelStep> {
            ModelStep::call(QStringLiteral("Write"),
                { { "file_path", folder + QStringLiteral("/way.txt") }, { "content", way } }, 300ms),
            ModelStep::report({ { "title", way }, { "summary", "Wrote way.txt." }, { "notes", QJsonArray() },
                { "next", QJsonArray() }, { "preview", "way.txt" } }),
        };
    };
    // The runs are built before scripting because each script needs its run's folder path.
    ClaudeRun first;
    ClaudeRun second;
    model.script(QStringLiteral("Way 1 of 2"), wayScript(QStringLiteral("Way 1 of 2"), first.folder()));
    model.script(QStringLiteral("Way 2 of 2"), wayScript(QStringLiteral("Way 2 of 2"), second.folder()));
    // Both runs start before either is waited on, so their requests to the one double overlap.
    first.start(model, QStringLiteral("Write the file. Way 1 of 2"));
    second.start(model, QStringLiteral("Write the file. Way 2 of 2"));

    for (ClaudeRun* run : { &first, &second }) {
        ASSERT_TRUE(run->waitForEnd(180s)) << qPrintable(run->transcript().right(4000));
        EXPECT_EQ(run->code(), 0) << qPrintable(run->transcript().right(4000) + model.problems().join(u'\n'));
    }
    EXPECT_EQ(model.problems(), QStringList());
    EXPECT_EQ(first.read(QStringLiteral("way.txt")), "Way 1 of 2");
    EXPECT_EQ(second.read(QStringLiteral("way.txt")), "Way 2 of 2");
    for (const QString& way : { QStringLiteral("Way 1 of 2"), QStringLiteral("Way 2 of 2") }) {
        SCOPED_TRACE(qPrintable(way));
        const QList<ModelExchange> asked = model.conversation(way);
        // The write, then the report, which ends the run; the write's result came back
        // in between.
        ASSERT_EQ(asked.size(), 2);
        // The second exchange carries the write's tool_result; the first, streamed, asked for the
        // write.
        EXPECT_TRUE(QJsonDocument(asked[1].body).toJson().contains("tool_result"));
        EXPECT_TRUE(asked[0].streamed);
    }
    // The reported title appears in the first run's output lines.
    EXPECT_TRUE(first.transcript().contains(QStringLiteral("\"title\":\"Way 1 of 2\"")))
        << qPrintable(first.transcript().right(4000));
}

TEST(RealClaudeModelDoubleTests, AScriptTheAgentCantFollowEndsTheRunWithTheProblem)
{
    QH_REQUIRE_PINNED_AGENTS(QStringLiteral("claude"));
    AgentModelDouble model;
    // The script's marker is empty, so this run is answered by it, and the problem text then names
    // no script. Its only step calls a tool the agent never offers.
    model.script(QString(), { ModelStep::call(QStringLiteral("Teleport"), { { "to", "the moon" } }) });
    ClaudeRun run;
    run.start(model, QStringLiteral("Go to the moon."));

    ASSERT_TRUE(run.waitForEnd(120s))
        << "The run waited on after the double refused it: "
        << qPrintable(model.problems().join(u'\n') + u'\n' + run.transcript().right(4000));
    // After the 400 the agent must exit within the limit and with a non-zero code.
    EXPECT_NE(run.code(), 0) << qPrintable(run.transcript().right(4000));
    ASSERT_FALSE(model.problems().isEmpty());
    EXPECT_TRUE(model.problems().first().startsWith(
        QStringLiteral("step 1 of the script calls Teleport, which the request doesn't offer (")))
        << qPrintable(model.problems().first());
    // The agent passed the double's words on.
    EXPECT_TRUE(run.transcript().contains(QStringLiteral("The model double can't answer")))
        << qPrintable(run.transcript().right(4000));
}

} // namespace
} // namespace qh::test
