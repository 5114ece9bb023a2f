#pragma once

#include "Support/EnumCodec.h"

#include <QList>
#include <QString>

namespace qh {

// The coding-agent programs the person can install and hand work to. The word of each
// is stored in decks, build runs and asks; an unknown word reads as Claude Code.
enum class AgentKind {
    ClaudeCode,
    Codex,
    Gemini,
};

inline constexpr std::pair<AgentKind, const char*> agentKindWords[] = {
    { AgentKind::ClaudeCode, "claudeCode" },
    { AgentKind::Codex, "codex" },
    { AgentKind::Gemini, "gemini" },
};

template<>
inline constexpr EnumCodec<AgentKind> enumCodec<AgentKind> { agentKindWords, AgentKind::ClaudeCode };

// Every agent, in the order pickers list them.
QList<AgentKind> allAgentKinds();

// The stored word ("claudeCode"), also the agent's identity.
QString agentKindWord(AgentKind kind);

// The agent whose stored word is exactly the text (letter case counts), or nothing.
std::optional<AgentKind> agentKindFromWord(QStringView word);

// The name the person reads: "Claude Code", "Codex", "Gemini CLI".
QString agentDisplayName(AgentKind kind);

// The file name of the agent's executable.
QString agentBinaryName(AgentKind kind);

// The shell command that installs the agent with npm.
QString agentInstallCommand(AgentKind kind);

// The sentence that tells the person how to sign in.
QString agentSignInHint(AgentKind kind);

} // namespace qh
