#pragma once

#include "Model/BuildLimits.h"
#include "Support/JsonCodec.h"

namespace qh {

// The bounded goal a build run works toward. Every run toward one goal carries a copy
// with the goal's id, which is also the id of the deck's goal.
struct BuildGoal {
    QUuid id;
    QList<QString> acceptanceCriteria; // in the person's order
    BuildLimits limits;
    bool continueUntilVerified = false; // start repair runs until verified or out of limits
    QDateTime startedAt;

    // A goal whose criteria are trimmed, with the empty ones dropped. Reading keeps the
    // criteria as stored.
    static BuildGoal make(const QUuid& id, const QList<QString>& acceptanceCriteria,
        const BuildLimits& limits, bool continueUntilVerified, const QDateTime& startedAt);

    // The "ACCEPTANCE CRITERIA" block that every run toward the goal is told.
    QString instruction() const;

    bool operator==(const BuildGoal&) const = default;

    template<class V>
    void describe(V& v)
    {
        v("id", id);
        v("acceptanceCriteria", acceptanceCriteria);
        v("limits", limits);
        v("continueUntilVerified", continueUntilVerified);
        v("startedAt", startedAt);
    }
};

} // namespace qh
