#pragma once

#include "Session/CommandID.h"
#include "Session/CommandInput.h"

#include <QKeySequence>
#include <QList>
#include <QString>
#include <QUuid>

namespace qh {

class ProjectSession;
struct Card;
struct Project;

// Where a command's title is shown; each place words it in its own register.
enum class CommandPlace {
    Bar, // the menu bar's Edit and Card menus
    Menu, // a card's right-click menu
    Strip, // the strip above the dock and its More, for the focused card
    Selection, // the strip while two or more cards are selected
    OpenCard, // the open card's rows
    Face, // a card's face: a build card's chips
};

// One place's wording: plain, while the command's state is on, and on a build card. An
// empty variant falls back to the plain one; "%1" takes the command's count.
struct CommandTitle {
    QString plain {};
    QString on {};
    QString build {};
};

// One row of the command list: who it is, how a person reaches it, how it is worded in
// each place, when it may run and what it runs.
struct Command {
    CommandID id = CommandID::Open;
    QString name {}; // the menu bar action's object name
    QString key {}; // the table's key as a person reads it ("K", "Shift+N", "+"); empty: none
    QKeySequence shortcut {}; // the menu bar's shortcut; none for the table's bare keys
    bool keyInBar = false; // the menu bar's title ends with the key
    CommandTitle bar {};
    CommandTitle menu {};
    CommandTitle strip {};
    CommandTitle selection {};
    CommandTitle openCard {};
    CommandTitle face {};
    QString hint {}; // the open card's line under its title, for a mark
    bool mark = false; // the state is a mark a person sets, shown as checked
    bool leavesOpenCard = false; // given from the open card, it shows another card: the open one closes first
    bool (*on)(const Card&) = nullptr; // the card's state, choosing the title
    qsizetype (*count)(const Card&, const Project&) = nullptr; // fills "%1"
    bool (*enabled)(const ProjectSession&) = nullptr; // from the deck, focus and selection
    QList<QUuid> (*aim)(const ProjectSession&) = nullptr; // what the menu bar acts on; none: the focus
    void (*run)(ProjectSession&, const CommandInput& input) = nullptr; // none: the program runs it

    bool isOn(const Card& card) const { return on && on(card); }
    // Whether a card's mark is set: a set mark is drawn checked.
    bool checked(const Card& card) const { return mark && isOn(card); }

    // The wording at a place, chosen by the state, by whether the card is a build card,
    // and with the count filled in; empty where the place doesn't show the command.
    QString title(CommandPlace place, bool on = false, bool build = false, qsizetype count = 0) const;
    // The wording at a place for a card in its deck.
    QString title(CommandPlace place, const Card& card, const Project* deck = nullptr) const;
    // The menu bar's text: its title, then the key when the menu shows it.
    QString barText() const;
    // The key a hint shows: the table's key, else the shortcut.
    QString keyText() const;
};

} // namespace qh
