#pragma once

#include <QString>

#include <optional>

class QDateTime;

namespace qh {

struct Card;
struct Project;
struct Waypoint;

// The files and the deck of a waypoint: which folder it keeps, the deck it returns to, and
// the copy of the folder a return with files restores into. Reads and copies files: off
// the GUI thread.
struct WaypointFolder {
    // The folder's path with links resolved, so that two ways to one folder compare equal.
    static QString resolved(const QString& path);
    // The folder a waypoint at this card keeps: the card's run folder, else the workspace.
    static std::optional<QString> of(const Card& card, const Project& deck);
    // The deck a waypoint returns to: its thinking under fresh identities, in a new deck
    // named after both, whose build paths get their own copy of the folder.
    static Project returnedDeck(const Project& from, const Waypoint& waypoint, const QDateTime& now);
    // A copy of the folder as a folder of the same name inside `into`: links stay links
    // and are never followed out of the folder. The saved folder itself is only read. A
    // copy that can't be finished is removed.
    static std::optional<QString> copy(const QString& folder, const QString& into);
};

} // namespace qh
