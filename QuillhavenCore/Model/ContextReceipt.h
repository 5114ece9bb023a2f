#pragma once

#include "Model/ContextDependency.h"
#include "Model/ContextInclusion.h"
#include "Model/ContextOmission.h"
#include "Model/ContextOperation.h"
#include "Support/JsonCodec.h"

#include <optional>

namespace qh {

// What one model step saw: what went into its context, what was left out, the cards it
// relied on (with their revisions, for staleness later) and the budget and policy it
// ran under. Every field is required in JSON except the request and the door.
struct ContextReceipt {
    ContextOperation operation = ContextOperation::Opening;
    QList<QUuid> inputCardIDs; // the step's anchor cards, in the compiler's order
    QList<ContextDependency> dependencies; // ordered by the card id's text
    QList<ContextInclusion> included; // in the order of the text
    QList<ContextOmission> omissions;
    qint64 estimatedTokens = 0;
    qint64 tokenBudget = 0;
    bool overflow = false; // binding material was kept over the budget
    QString promptVersion;
    QString policyRevision; // empty when none was recorded
    std::optional<QString> currentRequest;
    std::optional<QUuid> inputDoorID;
    QDateTime createdAt;

    bool operator==(const ContextReceipt&) const = default;

    template<class V>
    void describe(V& v)
    {
        v("operation", operation);
        v("inputCardIDs", inputCardIDs);
        v("dependencies", dependencies);
        v("included", included);
        v("omissions", omissions);
        v("estimatedTokens", estimatedTokens);
        v("tokenBudget", tokenBudget);
        v("overflow", overflow);
        v("promptVersion", promptVersion);
        v("policyRevision", policyRevision);
        v("currentRequest", currentRequest);
        v("inputDoorID", inputDoorID);
        v("createdAt", createdAt);
    }
};

// Compiled once, in ContextReceiptCodec.cpp.
template<>
struct JsonCodec<ContextReceipt> : JsonCodecCompiledOnce<ContextReceipt> {
};
extern template struct JsonCodecCompiledOnce<ContextReceipt>;

} // namespace qh
