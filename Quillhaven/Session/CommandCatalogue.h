#pragma once

#include "Session/Command.h"

#include <QList>
#include <QUuid>

namespace qh {

class ProjectSession;

// The one list of commands. Every place that offers a command (the menu bar, the table's
// keys, the strip and its More, the card menu, the open card, the card faces) takes its
// title, key, state and operation from here, and only chooses which commands it shows,
// in what order, and on which cards they act. A card's face, its fields and a build
// card's controls give commands of this list too, with what they read or typed.
class CommandCatalogue {
public:
    // Every command, in the order of `CommandID`.
    static const QList<Command>& all();
    static const Command& of(CommandID id);

    // Whether the command may run on the session as it stands; never without a session.
    static bool enabled(CommandID id, const ProjectSession* session);
    // What the command acts on when given from the menu bar: the selection, the focused
    // card, or nothing, as the command says.
    static QList<QUuid> aim(CommandID id, const ProjectSession& session);
    // Runs the command with what its place gave it; false when the program, not the
    // session, runs it. Every place runs a command this way and no other.
    static bool run(CommandID id, ProjectSession& session, const CommandInput& input);
    static bool run(CommandID id, ProjectSession& session, const QList<QUuid>& cards)
    {
        return run(id, session, CommandInput { .cards = cards });
    }
    static bool run(CommandID id, ProjectSession& session, const QUuid& card)
    {
        return run(id, session, CommandInput { .cards = { card } });
    }
    // Runs the command on its aim.
    static bool runOnAim(CommandID id, ProjectSession& session);

    // Something covers the table: My Deck, the open card, a landed document, a landing
    // request or the thinking panel.
    static bool overlaysBlockCanvas(const ProjectSession& session);
    // The selection may be edited from the keyboard or the menu bar.
    static bool canEditCanvasSelection(const ProjectSession& session);
};

} // namespace qh
