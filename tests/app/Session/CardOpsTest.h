#pragma once

#include "LayoutSessionTest.h"
#include "app/Session/SessionStage.h"

namespace qh::session_test {

// A deck for the person's hand operations: the starting card 0 with 1 and 5 under it,
// 2 and 4 under 1, 3 under 2. Every card is measured and placed by hand, so opening
// neither measures nor tidies, and the cards lie well apart.
inline Project handDeck()
{
    TestDeck deck;
    deck.root(0, { 0, 0, 380, 200 })
        .add(1, { 0, 400, 300, 200 }, 0)
        .add(2, { 0, 800, 300, 200 }, 1)
        .add(3, { 0, 1200, 300, 200 }, 2)
        .add(4, { 400, 800, 300, 200 }, 1)
        .add(5, { 800, 400, 300, 200 }, 0);
    for (int n = 1; n <= 5; ++n)
        deck.change(n, [](Card& card) { card.userPositioned = true; });
    return measured(deck.project);
}

class CardOpsTest : public LayoutSessionTest {
protected:
    void SetUp() override
    {
        open(handDeck());
        SessionStage::view(*session).setViewport({ 1280, 820 });
    }
    // The name of the latest undo step and how many there are.
    QString lastStep() const { return session->undoStack().undoText(); }
    int steps() const { return session->undoStack().count(); }
    qint64 revision() const { return session->projectRevision(); }
};

} // namespace qh::session_test
