#pragma once

#include "Session/CommandID.h"
#include "Session/CommandInput.h"

namespace qh {

class ProjectSession;

// What a press on a canvas card asks for: a command of the list, on the card, with what
// the press read (a door, the modifier keys, a build card's changed file).
struct CardCommand {
    CommandID command = CommandID::Keep;
    CommandInput input {};

    // Runs the command on the session; false when the program, not the session, runs it.
    bool apply(ProjectSession& session) const;

    bool operator==(const CardCommand&) const = default;
};

} // namespace qh
