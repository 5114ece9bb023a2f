#pragma once

#include "Layout/CardLayout.h"

#include <QString>
#include <QUuid>
#include <Qt>

#include <optional>

namespace qh {

class ProjectSession;

// A key press as the table reads it. Door digits go by the key's position (X11
// keycodes 10 to 15 for the top row 1 to 6; Qt::Key_1 to Key_6 when the platform gives
// no scan code, never the keypad); letters and "+"/"=" go by the typed text. Ctrl
// stands for Command, Alt for Option and Meta for Control.
struct KeyPress {
    int key = 0; // Qt::Key
    quint32 scanCode = 0; // the native scan code, 0 when unknown
    Qt::KeyboardModifiers modifiers;
    QString text; // the text the key types

    static KeyPress of(
        int key, Qt::KeyboardModifiers modifiers = {}, const QString& text = QString(), quint32 scanCode = 0)
    {
        return KeyPress { key, scanCode, modifiers, text };
    }
};

// The canvas keyboard map: which row of the map a key press takes, given the session's
// state, and carrying it out. Rows are numbered as the map lists them; a key either
// runs one row or passes on to the rest of the program (menus, text fields).
class CanvasKeyMap {
public:
    enum class Row {
        Screen = 0, // a landed document, a landing request or the thinking panel takes every key
        Control = 1, // passed on
        SelectAll = 2,
        Command = 3, // passed on
        ArrowsBlocked = 4,
        FocusStart = 5,
        MoveFocus = 6,
        FocusParent = 7,
        FocusChild = 8,
        DoorDown = 9,
        DoorUp = 10,
        DeleteBlocked = 11,
        Delete = 12,
        ReturnBlocked = 13,
        Activate = 14,
        StopReplay = 15,
        DiscardDraft = 16,
        CloseCard = 17,
        CloseDeck = 18,
        CloseSearch = 19,
        ClearDoorCursor = 20,
        ClearAll = 21,
        Blocked = 22,
        Door = 23,
        KeepSelection = 24,
        KeepTarget = 25,
        NewCard = 26,
        Notes = 27,
        FocusBranch = 28,
        Reply = 29,
        Decision = 30,
        SetAside = 31,
        GroundRule = 32,
        Collapse = 33,
        LookUp = 34,
        AddDoor = 35,
        Build = 36,
        Expand = 37,
        Other = 38, // passed on
    };

    struct Decision {
        Row row = Row::Other;
        bool consumed = false;
        std::optional<QUuid> target; // the card the row acts on
        std::optional<CardLayout::Direction> direction;
        int door = 0; // door number 1 to 6
        bool deep = false; // Alt held
        bool web = false; // Ctrl held
    };

    // The door number of a top-row digit key, 1 to 6, or 0.
    static int doorNumber(const KeyPress& press);

    // Something covers the table: My Deck, the open card, a landed document or a
    // landing request.
    static bool overlaysBlockCanvas(const ProjectSession& session);
    // The selection may be edited from the keyboard.
    static bool canEditCanvasSelection(const ProjectSession& session);

    // The row a key takes. Pure: reads the session, changes nothing.
    static Decision decide(const KeyPress& press, const ProjectSession& session);

    // Whether the session has the operation of a row yet; a consumed row whose
    // operation is missing passes the key on.
    static bool operationExists(Row row);

    // Carries out the decision; returns whether the key is consumed.
    static bool perform(const Decision& decision, ProjectSession& session);

    // Selects every card of the deck and clears the focus, when the selection may be
    // edited; returns whether it did.
    static bool selectAllCards(ProjectSession& session);

    // decide, then perform.
    static bool handle(const KeyPress& press, ProjectSession& session)
    {
        return perform(decide(press, session), session);
    }
};

} // namespace qh
