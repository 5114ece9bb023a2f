#pragma once

#include "Model/Project.h"
#include "Session/LayoutShape.h"

#include <optional>

namespace qh {

// A deck about to open, with the work that needs nothing but the deck done before its
// session is made: the tidy a deck not arranged by hand gets as it opens. The library's
// worker prepares a deck as it loads it, so the GUI thread makes the session from a deck
// that is tidy already; a deck handed over as it is gets that tidy from its session.
struct PreparedDeck {
    // As it is: the session tidies it as it opens.
    PreparedDeck(Project deck); // NOLINT(google-explicit-constructor): a deck opens as it is
    // Tidies the deck as a session opening it would, on any thread. A deck holding landed
    // cards is left as it is: turning them back into documents changes its tree first.
    static PreparedDeck prepare(Project deck);

    Project project;
    // Set once tidied: the layout's shape after the tidy, and whether it moved a card.
    std::optional<LayoutShape> tidyShape;
    bool tidyMoved = false;
};

} // namespace qh
