#pragma once

#include "Support/JsonCodec.h"

#include <array>
#include <optional>

namespace qh {

// The deck's goal that build runs work toward. Its id is also the id of the build goal
// every run toward it carries; runs are matched to the goal by that id.
struct HarnessGoal {
    enum class Status {
        Planned, // set, no run has started
        Running, // a run toward it is under way
        Waiting, // the last run finished unverified; the person decides
        Completed, // the last run finished and was verified
        Stopped, // the last run was stopped, or the deck got fresh identities meanwhile
        Failed, // the last run failed
    };
    static constexpr std::array<Status, 6> allStatuses = { Status::Planned, Status::Running, Status::Waiting,
        Status::Completed, Status::Stopped, Status::Failed };

    QUuid id;
    QString title; // the person's instruction, clipped to its first words
    QList<QString> acceptanceCriteria;
    QList<QString> limits; // readable lines: time, step and attempt limits
    Status status = Status::Planned;
    QList<QUuid> runCardIDs; // in the order the runs started, each once
    std::optional<QUuid> anchorCardID; // the card that states the goal on the canvas

    bool operator==(const HarnessGoal&) const = default;

    template<class V>
    void describe(V& v)
    {
        v("id", id);
        v("title", title);
        v("acceptanceCriteria", acceptanceCriteria);
        v("limits", limits);
        v("status", status);
        v("runCardIDs", runCardIDs);
        v("anchorCardID", anchorCardID);
    }
};

inline constexpr std::pair<HarnessGoal::Status, const char*> harnessGoalStatusWords[] = {
    { HarnessGoal::Status::Planned, "planned" },
    { HarnessGoal::Status::Running, "running" },
    { HarnessGoal::Status::Waiting, "waiting" },
    { HarnessGoal::Status::Completed, "completed" },
    { HarnessGoal::Status::Stopped, "stopped" },
    { HarnessGoal::Status::Failed, "failed" },
};

// Read strictly: a word that is none of the six fails the goal.
template<>
inline constexpr EnumCodec<HarnessGoal::Status> enumCodec<HarnessGoal::Status> { harnessGoalStatusWords };

} // namespace qh
