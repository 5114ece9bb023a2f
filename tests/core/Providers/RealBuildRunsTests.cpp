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
#include "support/AgentModelDouble.h"
#include "support/PinnedAgents.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>

#include <condition_variable>
#include <mutex>

namespace qh {
namespace {

using test::AgentModelDouble;
using test::jsonObject;
using test::LoopbackHttpServer;
using test::ModelExchange;
using test::ModelStep;
using test::RecordedRequest;
using test::ScriptedReply;

const char* const runMessage = "Make a page that greets the tide.";
const char* const runToken = "tok-3f9a1c";
const QByteArray runReport
    = R"({"next":["Add a picture"],"notes":[],"preview":"approved.txt","summary":"Wrote approved.txt.","title":"A tide page"})";

// The model's side of a Claude Code run: an allowed command, a refused one (programs of
// their own: with edit access Claude Code runs a mere "echo … > file" in the folder as an
// edit, without asking), read_canvas, then the report.
const QList<ModelStep> claudeRun {
    ModelStep::call(QStringLiteral("Bash"),
        { { "command", R"js(node -e "require('fs').writeFileSync('approved.txt', 'yes')")js" },
            { "description", "Write a file" } }),
    ModelStep::call(QStringLiteral("Bash"),
        { { "command", R"js(node -e "require('fs').writeFileSync('refused.txt', 'no')")js" },
            { "description", "Write another" } }),
    ModelStep::call(QStringLiteral("mcp__quillhaven__read_canvas"), {}),
    ModelStep::report(jsonObject(runReport)),
};

// The model's side of a Codex run: the read_canvas tool it declares, then the report.
const QList<ModelStep> codexRun {
    ModelStep::call(QStringLiteral("mcp__quillhaven__read_canvas"), {}),
    ModelStep::report(jsonObject(runReport)),
};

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
        QH_REQUIRE_PINNED_AGENTS(QStringLiteral("claude"), QStringLiteral("codex"));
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
    AgentModelDouble m_model;
    LoopbackHttpServer m_tools;
    RunOutput m_output;
    std::mutex m_callsLock;
    QStringList m_toolCalls;
};

TEST_F(RealBuildRunsTests, ClaudeCodeAsksBeforeACommandAndReports)
{
    const QUrl tools = m_tools.url(QStringLiteral("/mcp/") + QLatin1StringView(runToken));
    m_model.script(QString(), claudeRun);
    const auto command = BuildCommand::make(AgentKind::ClaudeCode, test::pinnedAgent("claude"),
        m_folder.path(), QString::fromUtf8(runMessage), std::nullopt, std::nullopt, BuildAccess::Edit,
        m_home.file(QStringLiteral("scratch")), tools, std::nullopt);
    ASSERT_TRUE(command);
    ASSERT_TRUE(command->arguments.contains(QStringLiteral("-p")));
    QMap<QString, QString> environment = m_model.claudeEnvironment();
    environment.insert(QStringLiteral("HOME"), m_home.path());
    run(*command, environment);
    ASSERT_EQ(m_output.code, 0) << qPrintable(transcript());
    EXPECT_EQ(m_model.problems(), QStringList());

    // "-p" without a prompt read the message from standard input: the script found it.
    const QList<ModelExchange> asked = m_model.conversation(QString());
    ASSERT_EQ(asked.size(), claudeRun.size()); // the report ends the run
    EXPECT_TRUE(QJsonDocument(asked.last().body).toJson().contains(runMessage));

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
    m_model.script(QString(), codexRun);
    QByteArray settings;
    for (const QString& setting : m_model.codexSettings(QStringLiteral("DOUBLE_KEY")))
        settings += " -c '" + setting.toUtf8() + "'";
    const QString codex = m_home.script(QStringLiteral("codex-with-double"),
        "exec '" + test::pinnedAgent("codex").toUtf8() + "'" + settings + " \"$@\"\n");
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

    EXPECT_EQ(m_model.problems(), QStringList());

    // "-" read the message from standard input: the script found it.
    const QList<ModelExchange> asked = m_model.conversation(QString());
    ASSERT_EQ(asked.size(), codexRun.size());
    EXPECT_TRUE(QJsonDocument(asked.first().body).toJson().contains(runMessage));

    // The token reached the endpoint only as a bearer token, and the tool ran.
    bool sawBearer = false;
    for (const RecordedRequest& request : m_tools.requests()) {
        EXPECT_EQ(request.path, QByteArray("/mcp"));
        sawBearer |= request.headers.value("authorization") == "Bearer " + QByteArray(runToken);
    }
    EXPECT_TRUE(sawBearer);
    EXPECT_EQ(toolCalls(), QStringList { "read_canvas" })
        << qPrintable(QJsonDocument(asked.first().body).toJson(QJsonDocument::Compact));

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
