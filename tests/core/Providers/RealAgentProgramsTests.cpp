// The real Claude Code and Codex, installed by scripts/setup into the project's .agents
// folder, deal cards through a loopback double of their model services and list their
// models, with temporary home and configuration folders: proof that the programs accept
// the command lines and messages this program builds. Skipped when they are not installed,
// except on CI.

#include "Providers/AgentCLIProvider.h"
#include "Providers/AgentModelCatalog.h"

#include "core/Model/JsonEdit.h"
#include "core/Providers/ModelDouble.h"
#include "core/Support/ScriptFolder.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardPaths>

namespace qh {
namespace {

using namespace std::chrono_literals;
using test::jsonObject;
using test::ModelDouble;

// Every test compares the program's final reply with this, parsed as JSON so that key order and
// spacing do not matter.
const QByteArray cardReply = ModelDouble::cardReply();

// Looks in .agents/node_modules/.bin two levels above the fixtures folder and returns an empty
// string when the file is missing or not executable, which SetUp treats as not installed.
QString installed(const char* name)
{
    const QString path
        = QStringLiteral(QH_FIXTURES_DIR "/../../.agents/node_modules/.bin/") + QLatin1StringView(name);
    return QFileInfo(path).isExecutable() ? QFileInfo(path).absoluteFilePath() : QString();
}

// Builds a small PATH with node's own folder first when node is found, then /usr/bin:/bin, so the
// child programs can find node without the rest of the user's PATH.
QString searchPath()
{
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    return (node.isEmpty() ? QString() : QFileInfo(node).path() + QLatin1Char(':'))
        + QStringLiteral("/usr/bin:/bin");
}

// The schema requires both deckTitle and cards. Claude Code is expected to receive cards alone as
// required, while Codex is expected to receive this schema unchanged.
AIRequest seaGlassDealRequest()
{
    return AIRequest(QStringLiteral("You are the dealer of a deck of thinking cards."),
        QStringLiteral("Deal one card about sea glass."), QStringLiteral("deal"),
        jsonObject(
            R"({"type":"object","properties":{"deckTitle":{"type":["string","null"]},"cards":{"type":"array"}},)"
            R"("required":["deckTitle","cards"],"additionalProperties":false})"),
        4000, 0.9);
}

// Each test gets a fresh model double and a fresh temporary home, so recorded requests and
// configuration files never carry over from one test to the next.
class RealAgentProgramsTests : public ::testing::Test {
protected:
    void SetUp() override
    {
        // All three must be present: node, claude and codex.
        if (QStandardPaths::findExecutable(QStringLiteral("node")).isEmpty() || installed("claude").isEmpty()
            || installed("codex").isEmpty()) {
            // On CI a missing program fails the test instead of skipping it, so a broken setup
            // cannot pass unnoticed.
            if (qEnvironmentVariable("CI") == QLatin1StringView("true"))
                FAIL() << "The agent programs must be installed on CI: run scripts/setup.";
            GTEST_SKIP() << "The agent programs are not installed; scripts/setup installs them.";
        }
        // Codex's own home, with the double as its model provider where it reads its
        // configuration (its model list, not the card writer, which ignores it).
        QDir().mkpath(m_home.file(QStringLiteral("codex")));
        // The base_url is the double's base plus /v1, and env_key names DOUBLE_KEY, which
        // codexEnvironment sets. The model-list test reads this file, while card writing gets the
        // provider from codexWithDouble instead.
        QFile config(m_home.file(QStringLiteral("codex/config.toml")));
        ASSERT_TRUE(config.open(QIODevice::WriteOnly));
        config.write("model_provider = \"double\"\n[model_providers.double]\nname = \"double\"\nbase_url = \""
            + m_double.base().toUtf8() + "/v1\"\nwire_api = \"responses\"\nenv_key = \"DOUBLE_KEY\"\n");
    }

    // Sends Claude Code to the double through ANTHROPIC_BASE_URL with a dummy key, and keeps its
    // HOME in the temporary folder.
    QMap<QString, QString> claudeEnvironment() const
    {
        return { { "PATH", searchPath() }, { "HOME", m_home.path() },
            { "ANTHROPIC_BASE_URL", m_double.base() }, { "ANTHROPIC_API_KEY", "sk-test-double" },
            { "CLAUDE_CODE_DISABLE_NONESSENTIAL_TRAFFIC", "1" }, { "NO_COLOR", "1" }, { "CI", "1" },
            { "TERM", "dumb" } };
    }

    // CODEX_HOME is the folder SetUp wrote config.toml into, and DOUBLE_KEY is the variable that
    // file's env_key names.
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
        // The provider is a TOML inline table passed with -c. The script quotes it in single
        // quotes and passes its own arguments on through "$@".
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
    // No model is chosen here, so the program picks its own, and the effort is low.
    AgentCLIProvider provider(
        AgentKind::ClaudeCode, installed("claude"), std::nullopt, QStringLiteral("low"));
    provider.setEnvironment(claudeEnvironment());
    provider.setTimeout(60s);
    const auto reply = provider.complete(seaGlassDealRequest());
    ASSERT_TRUE(reply) << qPrintable(
        reply.error().headline() + QStringLiteral(": ") + reply.error().detail());
    EXPECT_EQ(jsonObject(reply->toUtf8()), jsonObject(cardReply));

    // Only requests recorded on the Anthropic messages path count, and the first one is checked.
    const QList<QJsonObject> asked = m_double.modelRequests("/v1/messages");
    ASSERT_FALSE(asked.isEmpty());
    const QByteArray sent = QJsonDocument(asked.first()).toJson(QJsonDocument::Compact);
    EXPECT_TRUE(sent.contains("You are the dealer of a deck of thinking cards."))
        << sent.left(2000).constData();
    EXPECT_TRUE(sent.contains("Deal one card about sea glass.")) << sent.left(2000).constData();
    // The schema reaches the model as the structured-output tool, adapted.
    QJsonObject tool;
    // If no tool named StructuredOutput is found, tool stays empty and the check below fails.
    for (const QJsonValue& candidate : asked.first().value(QLatin1StringView("tools")).toArray())
        if (candidate[QLatin1StringView("name")] == QJsonValue(QStringLiteral("StructuredOutput")))
            tool = candidate.toObject();
    // The required list holds cards alone: deckTitle, whose type allows null, is no longer
    // required after the adaptation.
    EXPECT_EQ(tool.value(QLatin1StringView("input_schema"))[QLatin1StringView("required")],
        QJsonValue(QJsonArray { QStringLiteral("cards") }));
}

TEST_F(RealAgentProgramsTests, ClaudeCodeStreamsTheCardWithTheChosenModel)
{
    // An explicit model and medium effort; the model name is checked against the request the
    // double received.
    AgentCLIProvider provider(AgentKind::ClaudeCode, installed("claude"), QStringLiteral("claude-double-1"),
        QStringLiteral("medium"));
    provider.setEnvironment(claudeEnvironment());
    provider.setTimeout(60s);
    QStringList partials;
    // The callback collects every partial text, and CancellationToken::none means nothing cancels
    // the run.
    const auto reply = provider.complete(
        seaGlassDealRequest(), [&](const QString& text) { partials.append(text); },
        CancellationToken::none());
    ASSERT_TRUE(reply) << qPrintable(reply.error().detail());
    EXPECT_EQ(jsonObject(reply->toUtf8()), jsonObject(cardReply));
    // The card grew piece by piece before the final reply.
    ASSERT_GE(partials.size(), 3);
    // The double streams the card in two pieces, so the first partial is the first half of its
    // bytes (for a 100-byte card, bytes 0 to 49) and the second is the whole card.
    EXPECT_EQ(partials.at(0), QString::fromUtf8(cardReply.first(cardReply.size() / 2)));
    EXPECT_EQ(partials.at(1), QString::fromUtf8(cardReply));
    // The last partial matches the final reply exactly.
    EXPECT_EQ(partials.last(), *reply);
    const QList<QJsonObject> asked = m_double.modelRequests("/v1/messages");
    ASSERT_FALSE(asked.isEmpty());
    EXPECT_EQ(asked.first().value(QLatin1StringView("model")).toString(), QStringLiteral("claude-double-1"));
}

TEST_F(RealAgentProgramsTests, CodexDealsACard)
{
    // The executable is the wrapper script, not codex itself, so the double becomes the model
    // provider.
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
    // The last recorded request is the one examined.
    const QJsonObject request = asked.last();
    EXPECT_EQ(request.value(QLatin1StringView("model")).toString(), QStringLiteral("double-model"));
    // The schema file reached the model unadapted, as the output format.
    EXPECT_EQ(
        request.value(QLatin1StringView("text"))[QLatin1StringView("format")][QLatin1StringView("schema")],
        QJsonValue(seaGlassDealRequest().schema));
    // The "low" given to the provider reaches the model as the reasoning effort.
    EXPECT_EQ(request.value(QLatin1StringView("reasoning"))[QLatin1StringView("effort")],
        QJsonValue(QStringLiteral("low")));
}

TEST_F(RealAgentProgramsTests, ClaudeCodeListsItsModels)
{
    const QMap<QString, QString> environment = claudeEnvironment();
    // Discovery runs with a 60-second limit, the minimal search path and Claude's environment
    // pointing at the double.
    const auto entries = AgentModelCatalog::discover(AgentKind::ClaudeCode, installed("claude"), false, 60s,
        searchPath(), CancellationToken::none(), environment);
    ASSERT_TRUE(entries) << qPrintable(AgentModelCatalog::describe(entries.error()));
    EXPECT_FALSE(entries->isEmpty());
    for (const auto& entry : *entries) {
        EXPECT_FALSE(entry.id.isEmpty());
        // Every entry has an id, and none is the placeholder "default".
        EXPECT_NE(entry.id, QStringLiteral("default"));
    }
}

TEST_F(RealAgentProgramsTests, CodexListsItsModels)
{
    const auto entries = AgentModelCatalog::discover(AgentKind::Codex, installed("codex"), false, 60s,
        searchPath(), CancellationToken::none(), codexEnvironment());
    ASSERT_TRUE(entries) << qPrintable(AgentModelCatalog::describe(entries.error()));
    EXPECT_FALSE(entries->isEmpty());
    // Exactly one listed model is marked recommended.
    EXPECT_EQ(std::count_if(
                  entries->cbegin(), entries->cend(), [](const auto& entry) { return entry.isRecommended; }),
        1);
}

} // namespace
} // namespace qh
