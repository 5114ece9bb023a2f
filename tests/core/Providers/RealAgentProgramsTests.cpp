// The real Claude Code and Codex, installed by scripts/setup into the project's .agents
// folder, deal cards through a loopback double of their model services and list their
// models, with temporary home and configuration folders: proof that the programs accept
// the command lines and messages this program builds. Skipped when they are not installed.

#include "Providers/AgentCLIProvider.h"
#include "Providers/AgentModelCatalog.h"

#include "core/Model/JsonEdit.h"
#include "core/Providers/LoopbackHttpServer.h"
#include "core/Support/ScriptFolder.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardPaths>

namespace qh {
namespace {

using namespace std::chrono_literals;
using test::jsonObject;
using test::LoopbackHttpServer;
using test::RecordedRequest;
using test::ScriptedReply;

const QByteArray cardReply
    = R"({"cards":[{"body":"Worn smooth by the tide.","doors":["Where did it come from?"],"title":"Sea glass"}],"deckTitle":"Shore"})";

QString installed(const char* name)
{
    const QString path
        = QStringLiteral(QH_FIXTURES_DIR "/../../.agents/node_modules/.bin/") + QLatin1StringView(name);
    return QFileInfo(path).isExecutable() ? QFileInfo(path).absoluteFilePath() : QString();
}

QString searchPath()
{
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    return (node.isEmpty() ? QString() : QFileInfo(node).path() + QLatin1Char(':'))
        + QStringLiteral("/usr/bin:/bin");
}

QByteArray sseEvent(const char* name, const QJsonObject& data)
{
    return "event: " + QByteArray(name) + "\ndata: " + QJsonDocument(data).toJson(QJsonDocument::Compact)
        + "\n\n";
}

// A streamed Anthropic Messages answer: the structured-output tool called with the card,
// in two pieces; once the tool's result comes back, a short text that ends the turn.
ScriptedReply messagesAnswer(const QJsonObject& request)
{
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
        const qsizetype half = cardReply.size() / 2;
        for (const QByteArray& part : { cardReply.first(half), cardReply.sliced(half) })
            pieces << sseEvent("content_block_delta",
                QJsonObject { { "type", "content_block_delta" }, { "index", 0 },
                    { "delta",
                        QJsonObject { { "type", "input_json_delta" },
                            { "partial_json", QString::fromUtf8(part) } } } });
    }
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
    const QJsonObject item { { "type", "message" }, { "id", "msg_1" }, { "role", "assistant" },
        { "status", "completed" },
        { "content",
            QJsonArray { QJsonObject { { "type", "output_text" }, { "text", QString::fromUtf8(cardReply) },
                { "annotations", QJsonArray() } } } } };
    QJsonObject response { { "id", "resp_1" }, { "object", "response" }, { "created_at", 1 },
        { "status", "completed" }, { "model", request.value(QLatin1StringView("model")) },
        { "output", QJsonArray { item } },
        { "usage",
            jsonObject(
                R"({"input_tokens":10,"output_tokens":5,"total_tokens":15,"input_tokens_details":{"cached_tokens":0},)"
                R"("output_tokens_details":{"reasoning_tokens":0}})") } };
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
                    { "content_index", 0 }, { "delta", QString::fromUtf8(cardReply) } }),
            sseEvent("response.output_item.done",
                { { "type", "response.output_item.done" }, { "output_index", 0 }, { "item", item } }),
            sseEvent("response.completed", { { "type", "response.completed" }, { "response", response } }) });
}

// The model services both programs talk to, on this computer.
class ModelDouble {
public:
    ModelDouble()
    {
        m_server.respondWith([](const RecordedRequest& request) {
            const QJsonObject body = jsonObject(request.body);
            if (request.method == "POST" && request.path.startsWith("/v1/messages"))
                return messagesAnswer(body);
            if (request.method == "POST" && request.path.startsWith("/v1/responses"))
                return responsesAnswer(body);
            return ScriptedReply::whole(404, R"({"error":{"message":"not here"}})");
        });
    }

    QString base() const { return m_server.url().toString(); }
    // The bodies of the model requests that reached the double.
    QList<QJsonObject> modelRequests(const QByteArray& path) const
    {
        QList<QJsonObject> bodies;
        for (const RecordedRequest& request : m_server.requests())
            if (request.path.startsWith(path))
                bodies.append(jsonObject(request.body));
        return bodies;
    }

private:
    LoopbackHttpServer m_server;
};

AIRequest seaGlassDealRequest()
{
    return AIRequest(QStringLiteral("You are the dealer of a deck of thinking cards."),
        QStringLiteral("Deal one card about sea glass."), QStringLiteral("deal"),
        jsonObject(
            R"({"type":"object","properties":{"deckTitle":{"type":["string","null"]},"cards":{"type":"array"}},)"
            R"("required":["deckTitle","cards"],"additionalProperties":false})"),
        4000, 0.9);
}

class RealAgentProgramsTests : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (installed("claude").isEmpty() || installed("codex").isEmpty())
            GTEST_SKIP() << "The agent programs are not installed; scripts/setup installs them.";
        // Codex's own home, with the double as its model provider where it reads its
        // configuration (its model list, not the card writer, which ignores it).
        QDir().mkpath(m_home.file(QStringLiteral("codex")));
        QFile config(m_home.file(QStringLiteral("codex/config.toml")));
        ASSERT_TRUE(config.open(QIODevice::WriteOnly));
        config.write("model_provider = \"double\"\n[model_providers.double]\nname = \"double\"\nbase_url = \""
            + m_double.base().toUtf8() + "/v1\"\nwire_api = \"responses\"\nenv_key = \"DOUBLE_KEY\"\n");
    }

    QMap<QString, QString> claudeEnvironment() const
    {
        return { { "PATH", searchPath() }, { "HOME", m_home.path() },
            { "ANTHROPIC_BASE_URL", m_double.base() }, { "ANTHROPIC_API_KEY", "sk-test-double" },
            { "CLAUDE_CODE_DISABLE_NONESSENTIAL_TRAFFIC", "1" }, { "NO_COLOR", "1" }, { "CI", "1" },
            { "TERM", "dumb" } };
    }

    QMap<QString, QString> codexEnvironment() const
    {
        return { { "PATH", searchPath() }, { "HOME", m_home.path() }, { "CODEX_HOME", m_home.file("codex") },
            { "DOUBLE_KEY", "sk-test-double" }, { "NO_COLOR", "1" }, { "CI", "1" }, { "TERM", "dumb" } };
    }

    // Codex reads its model provider only from configuration, and the card writer's
    // --ignore-user-config keeps the temporary CODEX_HOME's file out: this stand-in adds the
    // double as the provider in front of the arguments, which it hands on unchanged.
    QString codexWithDouble() const
    {
        const QByteArray provider = "model_providers.double={name=\"double\",base_url=\""
            + m_double.base().toUtf8() + "/v1\",wire_api=\"responses\",env_key=\"DOUBLE_KEY\"}";
        return m_home.script(QStringLiteral("codex-with-double"),
            "exec '" + installed("codex").toUtf8() + "' -c '" + provider
                + "' -c 'model_provider=\"double\"' \"$@\"\n");
    }

    ModelDouble m_double;
    test::ScriptFolder m_home;
};

TEST_F(RealAgentProgramsTests, ClaudeCodeDealsACard)
{
    AgentCLIProvider provider(
        AgentKind::ClaudeCode, installed("claude"), std::nullopt, QStringLiteral("low"));
    provider.setEnvironment(claudeEnvironment());
    provider.setTimeout(60s);
    const auto reply = provider.complete(seaGlassDealRequest());
    ASSERT_TRUE(reply) << qPrintable(
        reply.error().headline() + QStringLiteral(": ") + reply.error().detail());
    EXPECT_EQ(jsonObject(reply->toUtf8()), jsonObject(cardReply));

    const QList<QJsonObject> asked = m_double.modelRequests("/v1/messages");
    ASSERT_FALSE(asked.isEmpty());
    const QByteArray sent = QJsonDocument(asked.first()).toJson(QJsonDocument::Compact);
    EXPECT_TRUE(sent.contains("You are the dealer of a deck of thinking cards."))
        << sent.left(2000).constData();
    EXPECT_TRUE(sent.contains("Deal one card about sea glass.")) << sent.left(2000).constData();
    // The schema reaches the model as the structured-output tool, adapted.
    QJsonObject tool;
    for (const QJsonValue& candidate : asked.first().value(QLatin1StringView("tools")).toArray())
        if (candidate[QLatin1StringView("name")] == QJsonValue(QStringLiteral("StructuredOutput")))
            tool = candidate.toObject();
    EXPECT_EQ(tool.value(QLatin1StringView("input_schema"))[QLatin1StringView("required")],
        QJsonValue(QJsonArray { QStringLiteral("cards") }));
}

TEST_F(RealAgentProgramsTests, ClaudeCodeStreamsTheCardWithTheChosenModel)
{
    AgentCLIProvider provider(AgentKind::ClaudeCode, installed("claude"), QStringLiteral("claude-double-1"),
        QStringLiteral("medium"));
    provider.setEnvironment(claudeEnvironment());
    provider.setTimeout(60s);
    QStringList partials;
    const auto reply = provider.complete(
        seaGlassDealRequest(), [&](const QString& text) { partials.append(text); },
        CancellationToken::none());
    ASSERT_TRUE(reply) << qPrintable(reply.error().detail());
    EXPECT_EQ(jsonObject(reply->toUtf8()), jsonObject(cardReply));
    // The card grew piece by piece before the final reply.
    ASSERT_GE(partials.size(), 3);
    EXPECT_EQ(partials.at(0), QString::fromUtf8(cardReply.first(cardReply.size() / 2)));
    EXPECT_EQ(partials.at(1), QString::fromUtf8(cardReply));
    EXPECT_EQ(partials.last(), *reply);
    const QList<QJsonObject> asked = m_double.modelRequests("/v1/messages");
    ASSERT_FALSE(asked.isEmpty());
    EXPECT_EQ(asked.first().value(QLatin1StringView("model")).toString(), QStringLiteral("claude-double-1"));
}

TEST_F(RealAgentProgramsTests, CodexDealsACard)
{
    AgentCLIProvider provider(
        AgentKind::Codex, codexWithDouble(), QStringLiteral("double-model"), QStringLiteral("low"));
    provider.setEnvironment(codexEnvironment());
    provider.setTimeout(60s);
    const auto reply = provider.complete(seaGlassDealRequest());
    ASSERT_TRUE(reply) << qPrintable(
        reply.error().headline() + QStringLiteral(": ") + reply.error().detail());
    EXPECT_EQ(jsonObject(reply->toUtf8()), jsonObject(cardReply));

    const QList<QJsonObject> asked = m_double.modelRequests("/v1/responses");
    ASSERT_FALSE(asked.isEmpty());
    const QJsonObject request = asked.last();
    EXPECT_EQ(request.value(QLatin1StringView("model")).toString(), QStringLiteral("double-model"));
    // The schema file reached the model unadapted, as the output format.
    EXPECT_EQ(
        request.value(QLatin1StringView("text"))[QLatin1StringView("format")][QLatin1StringView("schema")],
        QJsonValue(seaGlassDealRequest().schema));
    EXPECT_EQ(request.value(QLatin1StringView("reasoning"))[QLatin1StringView("effort")],
        QJsonValue(QStringLiteral("low")));
}

TEST_F(RealAgentProgramsTests, ClaudeCodeListsItsModels)
{
    const QMap<QString, QString> environment = claudeEnvironment();
    const auto entries = AgentModelCatalog::discover(AgentKind::ClaudeCode, installed("claude"), false, 60s,
        searchPath(), CancellationToken::none(), environment);
    ASSERT_TRUE(entries) << qPrintable(AgentModelCatalog::describe(entries.error()));
    EXPECT_FALSE(entries->isEmpty());
    for (const auto& entry : *entries) {
        EXPECT_FALSE(entry.id.isEmpty());
        EXPECT_NE(entry.id, QStringLiteral("default"));
    }
}

TEST_F(RealAgentProgramsTests, CodexListsItsModels)
{
    const auto entries = AgentModelCatalog::discover(AgentKind::Codex, installed("codex"), false, 60s,
        searchPath(), CancellationToken::none(), codexEnvironment());
    ASSERT_TRUE(entries) << qPrintable(AgentModelCatalog::describe(entries.error()));
    EXPECT_FALSE(entries->isEmpty());
    EXPECT_EQ(std::count_if(
                  entries->cbegin(), entries->cend(), [](const auto& entry) { return entry.isRecommended; }),
        1);
}

} // namespace
} // namespace qh
