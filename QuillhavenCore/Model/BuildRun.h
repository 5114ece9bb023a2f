#pragma once

#include "Model/AgentKind.h"
#include "Model/BuildAccess.h"
#include "Model/BuildAttempt.h"
#include "Model/BuildCheck.h"
#include "Model/BuildEvidence.h"
#include "Model/BuildGoal.h"
#include "Model/BuildQuestion.h"
#include "Model/BuildStep.h"
#include "Model/BuildVariant.h"
#include "Model/ContextReceipt.h"
#include "Model/FileChange.h"
#include "Model/VerificationOutcome.h"
#include "Support/EnumCodec.h"
#include "Support/JsonCodec.h"

#include <optional>

namespace qh {

// The stored record of one coding-agent run. It has no identity of its own: it lives in
// the build card that shows it. Eleven fields are required in JSON; every field added
// later is optional so that older records still read.
struct BuildRun {
    enum class Status {
        Queued, // waiting to start, perhaps behind another run in the same folder
        Running,
        Done,
        Failed,
        Stopped, // stopped before it finished, or a stored state nobody knows
    };

    AgentKind agent = AgentKind::ClaudeCode;
    QString folder;
    QString instruction;
    Status status = Status::Queued;
    QDateTime startedAt;
    std::optional<QDateTime> endedAt;
    std::optional<QString> sessionID; // the agent's own session id for this run
    std::optional<QString> resumedFrom; // the session id this run carries on
    QList<BuildStep> steps;
    QList<QString> notes;
    std::optional<QString> preview; // address or path of the page the run shows
    QList<FileChange> changes;
    std::optional<QString> before; // snapshot of the folder before the run
    std::optional<QString> after; // and after it
    bool undone = false; // the run's changes are undone in the folder just now
    std::optional<QString> error;
    std::optional<QString> errorHint;
    std::optional<QString> errorDetail;
    std::optional<double> cost; // dollars the agent reported spending
    QList<QString> denied; // what the agent was not allowed to do
    std::optional<QString> model; // absent: the agent's own default
    BuildAccess access = BuildAccess::Edit;
    std::optional<bool> previewHidden;
    std::optional<BuildQuestion> question;
    std::optional<QString> brief; // what the run was told from the canvas
    std::optional<QString> attached; // extra material handed in with the request
    std::optional<QList<BuildCheck>> checks;
    std::optional<BuildVariant> variant;
    std::optional<ContextReceipt> contextReceipt;
    std::optional<VerificationOutcome> verification;
    std::optional<BuildGoal> goal;
    std::optional<QList<BuildAttempt>> attempts; // oldest first
    std::optional<QList<BuildEvidence>> evidence;
    std::optional<QDateTime> acceptedAt; // the person accepted the result
    std::optional<QString> limitReason; // which goal limit ended further work
    std::optional<qint64> actionCount; // agent actions counted toward the goal's step limit
    std::optional<qint64> launchCount; // launches of the agent program for this run

    // A new run with empty lists and every other field absent.
    static BuildRun make(AgentKind agent, const QString& folder, const QString& instruction, Status status,
        const QDateTime& startedAt, const std::optional<QString>& resumedFrom,
        const std::optional<QString>& model, BuildAccess access);

    bool isActive() const { return status == Status::Queued || status == Status::Running; }

    bool operator==(const BuildRun&) const = default;

    template<class V>
    void describe(V& v)
    {
        v("agent", agent);
        v("folder", folder);
        v("instruction", instruction);
        v("status", status);
        v("startedAt", startedAt);
        v("endedAt", endedAt);
        v("sessionID", sessionID);
        v("resumedFrom", resumedFrom);
        v("steps", steps);
        v("notes", notes);
        v("preview", preview);
        v("changes", changes);
        v("before", before);
        v("after", after);
        v("undone", undone);
        v("error", error);
        v("errorHint", errorHint);
        v("errorDetail", errorDetail);
        v("cost", cost);
        v("denied", denied);
        v("model", model);
        v("access", access);
        v("previewHidden", previewHidden);
        v("question", question);
        v("brief", brief);
        v("attached", attached);
        v("checks", checks);
        v("variant", variant);
        v("contextReceipt", contextReceipt);
        v("verification", verification);
        v("goal", goal);
        v("attempts", attempts);
        v("evidence", evidence);
        v("acceptedAt", acceptedAt);
        v("limitReason", limitReason);
        v("actionCount", actionCount);
        v("launchCount", launchCount);
    }
};

inline constexpr std::pair<BuildRun::Status, const char*> buildRunStatusWords[] = {
    { BuildRun::Status::Queued, "queued" },
    { BuildRun::Status::Running, "running" },
    { BuildRun::Status::Done, "done" },
    { BuildRun::Status::Failed, "failed" },
    { BuildRun::Status::Stopped, "stopped" },
};

template<>
inline constexpr EnumCodec<BuildRun::Status> enumCodec<BuildRun::Status> { buildRunStatusWords,
    BuildRun::Status::Stopped };

// Compiled once, in BuildRunCodec.cpp.
template<>
struct JsonCodec<BuildRun> : JsonCodecCompiledOnce<BuildRun> {
};
extern template struct JsonCodecCompiledOnce<BuildRun>;

} // namespace qh
