#pragma once

#include "BuildMode/BuildOutcome.h"
#include "Model/BuildStep.h"

#include <QString>

#include <optional>
#include <variant>

namespace qh {

// What one line of an agent's output means, in the order the events are to be applied.
namespace BuildEvents {

struct Session {
    QString id; // the agent's session, to resume it later
    bool operator==(const Session&) const = default;
};

struct Step {
    BuildStep step; // added, or put in place of the step with the same id
    bool operator==(const Step&) const = default;
};

struct Activity {
    QString text; // what the agent is doing at this moment
    bool operator==(const Activity&) const = default;
};

struct Finished {
    BuildOutcome outcome;
    std::optional<QString> sessionID;
    bool operator==(const Finished&) const = default;
};

struct Failed {
    QString message; // one sentence for the person
    bool operator==(const Failed&) const = default;
};

} // namespace BuildEvents

using BuildEvent = std::variant<BuildEvents::Session, BuildEvents::Step, BuildEvents::Activity,
    BuildEvents::Finished, BuildEvents::Failed>;

} // namespace qh
