#pragma once

#include "Model/Project.h"

#include <QUndoCommand>

namespace qh {

class UndoableDeck;

// One whole-deck undo step. It holds the one value it will put back and, each time it
// runs (undo or redo alike), swaps that value with the live deck, so undo and redo
// alternate between the same two decks under one name. What was never an undo step
// survives the swap: the live build records, the notes of every card in both decks and
// the set-aside reason of a card set aside in both.
class DeckUndoCommand final : public QUndoCommand {
public:
    DeckUndoCommand(UndoableDeck& deck, Project restoring, const QString& name);

    void undo() override;
    // The first call is the one QUndoStack::push() makes, when the change is already made.
    void redo() override;

    // The value `stored` takes when it replaces `live`.
    static Project restoredOver(const Project& stored, const Project& live);

private:
    void swap();

    UndoableDeck& m_deck;
    Project m_value;
    bool m_pushed = false;
};

} // namespace qh
