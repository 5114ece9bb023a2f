/*
 * Maps each agent kind to its stored word through the shared enum codec, and to its person-facing
 * facts through one table of static records. factsOf picks the record with a switch, and the four
 * text getters each turn one field of that record from UTF-8 into a QString.
 */
#include "Model/AgentKind.h"

namespace qh {

namespace {

struct AgentFacts {
    const char* name;
    const char* binary;
    const char* install;
    const char* signIn;
};

const AgentFacts& factsOf(AgentKind kind)
{
    // Function-local statics are built on the first call and live until the program ends, so
    // returning references to them is valid.
    static const AgentFacts claudeCode { "Claude Code", "claude", "npm install -g @anthropic-ai/claude-code",
        "Run `claude` once in a terminal and sign in with your Claude account." };
    static const AgentFacts codex { "Codex", "codex", "npm install -g @openai/codex",
        "Run `codex login` once in a terminal." };
    static const AgentFacts gemini { "Gemini CLI", "gemini", "npm install -g @google/gemini-cli",
        "Run `gemini` once in a terminal and sign in with Google." };
    switch (kind) {
    case AgentKind::ClaudeCode:
        return claudeCode;
    case AgentKind::Codex:
        return codex;
    case AgentKind::Gemini:
        return gemini;
    }
    // A value the switch does not match falls back to the first agent's facts, so a reference is
    // always returned.
    return claudeCode;
}

} // namespace

QList<AgentKind> allAgentKinds()
{
    return { AgentKind::ClaudeCode, AgentKind::Codex, AgentKind::Gemini };
}

QString agentKindWord(AgentKind kind)
{
    return enumCodec<AgentKind>.encode(kind);
}

std::optional<AgentKind> agentKindFromWord(QStringView word)
{
    // exact returns nothing for an unknown word, unlike a reading that falls back to the first
    // agent.
    return enumCodec<AgentKind>.exact(word);
}

QString agentDisplayName(AgentKind kind)
{
    return QString::fromUtf8(factsOf(kind).name);
}

QString agentBinaryName(AgentKind kind)
{
    return QString::fromUtf8(factsOf(kind).binary);
}

QString agentInstallCommand(AgentKind kind)
{
    return QString::fromUtf8(factsOf(kind).install);
}

QString agentSignInHint(AgentKind kind)
{
    return QString::fromUtf8(factsOf(kind).signIn);
}

} // namespace qh
