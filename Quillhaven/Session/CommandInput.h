#pragma once

#include <QList>
#include <QString>
#include <QUuid>

namespace qh {

class BuildCommands;

// What a command runs on beyond the session: the cards it acts on, and what the place
// that gave it read or typed. A door's press carries the door with the modifier keys read
// at the press (Alt: the deeper model; Ctrl: a web search); a field carries its text (a
// door's words, a change asked of a page, an answer to an agent, a changed file to show).
// A place that was handed the build side names it, and the build commands go there; the
// others reach the session's.
struct CommandInput {
    QList<QUuid> cards {};
    QUuid door {};
    bool deep = false;
    bool web = false;
    QString text {};
    BuildCommands* builds = nullptr;

    // The card a one-card command acts on: the first of those given, none when none is.
    QUuid card() const { return cards.isEmpty() ? QUuid() : cards.front(); }

    bool operator==(const CommandInput&) const = default;
};

} // namespace qh
