/*
 * Checks that each AgentKind maps to its word, display name, binary, install command and sign-in
 * hint. It also checks that JSON reading of an agent kind is lenient for text but strict for every
 * other JSON type. The case table fixes the order that allAgentKinds must return.
 */
#include "Model/AgentKind.h"
#include "Support/Json.h"

#include <gtest/gtest.h>

namespace qh {
namespace {

TEST(AgentKind, EachAgentCarriesItsWordsAndTexts)
{
    struct Case {
        AgentKind kind;
        const char* word;
        const char* name;
        const char* binary;
        const char* install;
        const char* signIn;
    };
    const Case cases[] = {
        { AgentKind::ClaudeCode, "claudeCode", "Claude Code", "claude",
            "npm install -g @anthropic-ai/claude-code",
            "Run `claude` once in Terminal and sign in with your Claude account." },
        { AgentKind::Codex, "codex", "Codex", "codex", "npm install -g @openai/codex",
            "Run `codex login` once in Terminal." },
        { AgentKind::Gemini, "gemini", "Gemini CLI", "gemini", "npm install -g @google/gemini-cli",
            "Run `gemini` once in Terminal and sign in with Google." },
    };
    // Kinds are collected in table order, so the final check pins allAgentKinds to exactly these
    // kinds in exactly this order.
    QList<AgentKind> listed;
    for (const Case& c : cases) {
        listed.append(c.kind);
        EXPECT_EQ(agentKindWord(c.kind), QLatin1String(c.word));
        EXPECT_EQ(agentKindFromWord(QString::fromLatin1(c.word)), c.kind);
        EXPECT_EQ(agentDisplayName(c.kind), QLatin1String(c.name));
        EXPECT_EQ(agentBinaryName(c.kind), QLatin1String(c.binary));
        EXPECT_EQ(agentInstallCommand(c.kind), QLatin1String(c.install));
        EXPECT_EQ(agentSignInHint(c.kind), QLatin1String(c.signIn));
        EXPECT_EQ(Json::encodeValue(c.kind)->toString(), QLatin1String(c.word));
        EXPECT_EQ(*Json::decodeValue<AgentKind>(QJsonValue(QLatin1String(c.word))), c.kind);
    }
    EXPECT_EQ(allAgentKinds(), listed);
}

TEST(AgentKind, UnknownWordsReadAsClaudeCodeButOtherValuesFail)
{
    // Matching is exact, so wrong case, an empty word or a trailing space all count as unknown.
    // The JSON decoder maps such text to ClaudeCode, whereas agentKindFromWord returns no value.
    for (const char* word : { "Codex", "cursor", "", "gemini " }) {
        EXPECT_EQ(*Json::decodeValue<AgentKind>(QJsonValue(QLatin1String(word))), AgentKind::ClaudeCode)
            << word;
        EXPECT_FALSE(agentKindFromWord(QString::fromLatin1(word)).has_value()) << word;
    }
    // Numbers, booleans and arrays fail to decode instead of falling back to a default kind.
    for (const QJsonValue& value : { QJsonValue(2), QJsonValue(true), QJsonValue(QJsonArray()) })
        EXPECT_FALSE(Json::decodeValue<AgentKind>(value));
}

} // namespace
} // namespace qh
