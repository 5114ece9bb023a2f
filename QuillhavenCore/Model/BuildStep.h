#pragma once

#include "Model/PlanItem.h"
#include "Support/EnumCodec.h"
#include "Support/JsonCodec.h"

#include <optional>

namespace qh {

// One narrated step of a build run, in the words the person reads. A step that arrives
// again with the same id is the same step in a later state.
struct BuildStep {
    enum class Kind {
        Message, // something the agent said
        Command, // a shell command
        Edit, // a change to files
        Read, // reading files, or the person's canvas
        Search, // searching the project's files
        Web, // looking something up online
        Plan, // a new state of the agent's plan (carries plan)
        Helper, // a side task handed to a helper agent
        Other, // any other tool use; also what an unknown word reads as
        Problem,
        Look, // looking at a page
        Ask, // a question put to the person
    };

    enum class State {
        Running,
        Ok,
        Failed,
    };

    QString id;
    Kind kind = Kind::Other;
    QString title;
    std::optional<QString> detail; // the whole message, the command, the raw error
    std::optional<QString> output; // what the action printed, as far as it was kept
    State state = State::Ok;
    QDateTime at; // when the step was first seen
    std::optional<QList<QString>> files; // relative to the run's folder when inside it
    std::optional<QList<PlanItem>> plan;

    bool operator==(const BuildStep&) const = default;

    template<class V>
    void describe(V& v)
    {
        v("id", id);
        v("kind", kind);
        v("title", title);
        v("detail", detail);
        v("output", output);
        v("state", state);
        v("at", at);
        v("files", files);
        v("plan", plan);
    }
};

inline constexpr std::pair<BuildStep::Kind, const char*> buildStepKindWords[] = {
    { BuildStep::Kind::Message, "message" },
    { BuildStep::Kind::Command, "command" },
    { BuildStep::Kind::Edit, "edit" },
    { BuildStep::Kind::Read, "read" },
    { BuildStep::Kind::Search, "search" },
    { BuildStep::Kind::Web, "web" },
    { BuildStep::Kind::Plan, "plan" },
    { BuildStep::Kind::Helper, "helper" },
    { BuildStep::Kind::Other, "other" },
    { BuildStep::Kind::Problem, "problem" },
    { BuildStep::Kind::Look, "look" },
    { BuildStep::Kind::Ask, "ask" },
};

inline constexpr std::pair<BuildStep::State, const char*> buildStepStateWords[] = {
    { BuildStep::State::Running, "running" },
    { BuildStep::State::Ok, "ok" },
    { BuildStep::State::Failed, "failed" },
};

template<>
inline constexpr EnumCodec<BuildStep::Kind> enumCodec<BuildStep::Kind> { buildStepKindWords,
    BuildStep::Kind::Other };

template<>
inline constexpr EnumCodec<BuildStep::State> enumCodec<BuildStep::State> { buildStepStateWords,
    BuildStep::State::Ok };

} // namespace qh
