#pragma once

namespace qh {

struct Project;

// What a whole-deck undo step reads and asks of the deck it belongs to: the deck as it
// stands, and a value put back in its place (the deck repairs what points into it).
class UndoableDeck {
public:
    virtual const Project& deckNow() const = 0;
    virtual void restoreDeck(Project restored) = 0;

protected:
    ~UndoableDeck() = default;
};

} // namespace qh
