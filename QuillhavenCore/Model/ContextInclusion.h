#pragma once

#include "Model/ContextScope.h"
#include "Support/JsonCodec.h"

#include <optional>

namespace qh {

// One item placed into a step's context text, and why.
struct ContextInclusion {
    enum class Role {
        Purpose, // the starting thought and the memory contract
        GroundRule, // binding
        Decision, // binding
        Rejection, // binding: a direction set aside
        Current, // the card the step works on, or the person's instruction
        Path, // the chosen route, its notes, or a summary of older route cards
        Derivation, // an input of a bridge or synthesis on the route
        Kept,
        Related,
        Source, // a passage of a source
        Run, // completed build work in the same folder and lane
        Goal, // the deck's goal with its acceptance criteria
    };

    QString id; // the item's key, such as "c12" or "memory-contract"; also its identity
    std::optional<QUuid> cardID;
    QString title;
    Role role = Role::Current;
    QString reason;
    std::optional<ContextScope> scope;
    qint64 estimatedTokens = 0;
    QList<QString> sourceIDs;

    bool operator==(const ContextInclusion&) const = default;

    template<class V>
    void describe(V& v)
    {
        v("id", id);
        v("cardID", cardID);
        v("title", title);
        v("role", role);
        v("reason", reason);
        v("scope", scope);
        v("estimatedTokens", estimatedTokens);
        v("sourceIDs", sourceIDs);
    }
};

inline constexpr std::pair<ContextInclusion::Role, const char*> contextInclusionRoleWords[] = {
    { ContextInclusion::Role::Purpose, "purpose" },
    { ContextInclusion::Role::GroundRule, "groundRule" },
    { ContextInclusion::Role::Decision, "decision" },
    { ContextInclusion::Role::Rejection, "rejection" },
    { ContextInclusion::Role::Current, "current" },
    { ContextInclusion::Role::Path, "path" },
    { ContextInclusion::Role::Derivation, "derivation" },
    { ContextInclusion::Role::Kept, "kept" },
    { ContextInclusion::Role::Related, "related" },
    { ContextInclusion::Role::Source, "source" },
    { ContextInclusion::Role::Run, "run" },
    { ContextInclusion::Role::Goal, "goal" },
};

template<>
inline constexpr EnumCodec<ContextInclusion::Role> enumCodec<ContextInclusion::Role> {
    contextInclusionRoleWords
};

} // namespace qh
