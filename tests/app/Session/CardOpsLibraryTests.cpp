/*
 * Checks that a session's hand edits, after some are undone and redone, are what the library
 * stores. It compares the live deck with the deck read back after the session is closed and the
 * library reopened.
 */
#include "Session/SessionEdits.h"
#include "app/Session/SessionTestSupport.h"

namespace qh::sessiontest {
namespace {

using CardOpsLibraryTest = SessionTest;

TEST_F(CardOpsLibraryTest, HandEditsUndoneAndRedoneAreStoredAsTheLiveDeck)
{
    const Project deck = makeDeck("Garden", { "Root thought", "First", "Second", "Third" });
    open(deck);
    const QUuid first = cardTitled(deck, "First").id;
    const QUuid second = cardTitled(deck, "Second").id;
    // Five steps follow: keep, edit, set aside, delete, rename. Setting notes makes none.
    session->edits().toggleKeep({ first });
    session->edits().updateCard(second, QStringLiteral("Second,  edited"), QStringLiteral("new body"));
    session->edits().setAside(first, QStringLiteral("later"));
    session->edits().setNotes(second, QStringLiteral("typed"));
    session->edits().deleteCards({ cardTitled(deck, "Third").id });
    session->edits().rename(QStringLiteral("Garden plans"));
    // Three undos take back the rename, delete and set aside, and the redo reapplies the set
    // aside. Third returns, giving 4 cards, and the notes keep their text.
    session->undoStack().undo();
    session->undoStack().undo();
    session->undoStack().undo();
    session->undoStack().redo();
    settle();

    const Project live = session->project();
    EXPECT_EQ(live.cards.find(first)->setAside, true);
    EXPECT_EQ(live.cards.find(second)->notes, "typed");
    EXPECT_EQ(live.cards.size(), 4);
    // Destroying the session before reopening means stored() reads what was written, not the
    // session's memory.
    session.reset();
    reopenLibrary();
    const std::optional<Project> reopened = stored(deck.id);
    ASSERT_TRUE(reopened);
    EXPECT_EQ(reopened->cards, live.cards);
    EXPECT_EQ(reopened->name, live.name);
}

} // namespace
} // namespace qh::sessiontest
