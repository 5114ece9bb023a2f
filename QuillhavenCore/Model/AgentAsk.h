#pragma once

#include "Model/AgentKind.h"
#include "Model/CanvasProposal.h"
#include "Support/JsonCodec.h"

#include <optional>

namespace qh {

// One request of a running agent that needs the person: a question, a permission for
// one tool call, or (a question carrying a proposal) a review of canvas changes. It
// rides on the card dealt for it under the run's card.
struct AgentAsk {
    enum class Kind {
        Question,
        Permission,
    };

    Kind kind = Kind::Question;
    QUuid runID; // the card that holds the asking run
    AgentKind agent = AgentKind::ClaudeCode;
    std::optional<QString> answer; // the person's answer; absent until answered
    std::optional<QString> rule; // permissions only: the always-allow rule
    std::optional<CanvasProposal> proposal;
    std::optional<bool> proposalApplied;
    std::optional<QString> proposalError;
    std::optional<bool> lapsed; // the agent stopped waiting before any answer came

    // A new, open ask.
    static AgentAsk make(Kind kind, const QUuid& runID, AgentKind agent, std::optional<QString> rule = {});

    // Waiting for the person: not answered and not lapsed.
    bool isOpen() const { return !answer && !lapsed.value_or(false); }

    bool operator==(const AgentAsk&) const = default;

    template<class V>
    void describe(V& v)
    {
        v("kind", kind);
        v("runID", runID);
        v("agent", agent);
        v("answer", answer);
        v("rule", rule);
        v("proposal", proposal);
        v("proposalApplied", proposalApplied);
        v("proposalError", proposalError);
        v("lapsed", lapsed);
    }
};

inline constexpr std::pair<AgentAsk::Kind, const char*> agentAskKindWords[] = {
    { AgentAsk::Kind::Question, "question" },
    { AgentAsk::Kind::Permission, "permission" },
};

template<>
inline constexpr EnumCodec<AgentAsk::Kind> enumCodec<AgentAsk::Kind> { agentAskKindWords };

inline AgentAsk AgentAsk::make(Kind kind, const QUuid& runID, AgentKind agent, std::optional<QString> rule)
{
    AgentAsk ask;
    ask.kind = kind;
    ask.runID = runID;
    ask.agent = agent;
    ask.rule = std::move(rule);
    return ask;
}

// Compiled once, in AgentAskCodec.cpp.
template<>
struct JsonCodec<AgentAsk> : JsonCodecCompiledOnce<AgentAsk> {
};
extern template struct JsonCodecCompiledOnce<AgentAsk>;

} // namespace qh
