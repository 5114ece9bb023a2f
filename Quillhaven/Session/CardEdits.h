#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>

namespace qh {

struct Card;
struct Door;
struct Project;

// The pure side of the person's hand edits: how typed text is cleaned, what copying a
// card gives, the door the person writes and which cards a deletion takes.
namespace CardEdits {

// A title or door label as stored: every run of white space and line breaks one
// space, none at the ends.
QString cleanLine(const QString& text);
// A body as stored: trimmed at both ends, inner line breaks kept.
QString cleanBody(const QString& text);

// The plain text of a card: its title, and its body after an empty line when it has
// one; for a build card the title, the body and the run's lines, blocks apart by an
// empty line.
QString copyText(const Card& card);

// A door written by the person, not yet walked.
Door ownDoor(const QString& label);

struct Deletion {
    QList<QUuid> chosen; // the cards to remove with their branches, ascending serial
    QSet<QUuid> going; // the chosen cards and everything below them
    bool everything = false; // every card of the deck was chosen
};

// What deleting `ids` takes: the ids that name cards, without the starting card unless
// every card was chosen. Nothing when no card would go.
std::optional<Deletion> deletion(const Project& project, const QSet<QUuid>& ids);

// "Removed 3 cards".
QString deletionNotice(qsizetype count);

} // namespace CardEdits
} // namespace qh
