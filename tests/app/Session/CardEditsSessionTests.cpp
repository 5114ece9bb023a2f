/*
 * Exercises the session's edit operations on the six-card hand deck from CardOpsTest: editing a
 * card's title and body, setting notes, renaming, copying text, adding a door, opening and
 * committing a reply draft, and deleting cards. Each test calls session->edits() and then checks
 * the deck and the undo stack's latest step name and count. It also checks the project revision
 * and whatever view, panels, dealing or notice state the edit touches. The fixture's measurer
 * supplies a height per card and records which cards it was asked for. The manual clock fixes the
 * edit stamps.
 */
#include "CardOpsTest.h"
#include "app/Session/SessionStage.h"

#include "Session/CardEdits.h"
#include "Session/SessionEdits.h"

#include <QClipboard>
#include <QGuiApplication>

namespace qh::session_test {
namespace {

using EditsTest = CardOpsTest;

TEST_F(EditsTest, AnEditIsStoredCleanedMeasuredAndStampedAsOneStep)
{
    // The measurer reports 310 for card 4, so the edited height must come from a measurement taken
    // during the edit and not from the old 200.
    host.measurer->heights.insert(cardId(4), 310);
    // Moving the clock a minute on makes editedAt differ from the time the deck was opened.
    clock.advance(std::chrono::minutes(1));
    // Runs of whitespace in the title, the newline included, collapse to one space and the ends
    // are trimmed. The body is trimmed at both ends but keeps its inner line break.
    session->edits().updateCard(
        cardId(4), QStringLiteral("  A  new\n title "), QStringLiteral("\n\n line one\nline two \n\n"));
    EXPECT_EQ(lastStep(), "Edit Card");
    const Card& edited = card(4);
    EXPECT_EQ(edited.title, "A new title");
    EXPECT_EQ(edited.body, "line one\nline two");
    EXPECT_EQ(edited.editedAt, clock.now());
    EXPECT_EQ(edited.height, 310);
    EXPECT_EQ(edited.metrics, Card::currentMetrics);
    ASSERT_TRUE(edited.themeHeights);
    EXPECT_EQ(edited.themeHeights->value("print"), 306);
    // The last measuring request is card 4 with the flag false; the door test below expects true
    // for the starting card's row.
    EXPECT_EQ(host.measurer->asked.last(), std::make_pair(cardId(4), false));
    // A single undo reverts the whole edit, text included, to the fixture's title.
    session->undoStack().undo();
    EXPECT_EQ(card(4).title, "Card 4");
}

TEST_F(EditsTest, BlankOrUnchangedTextsChangeNothing)
{
    // Sets a known title and body so the calls below differ from it only in whitespace, blankness
    // or target.
    session->edits().updateCard(cardId(4), QStringLiteral("Card 4"), QStringLiteral("body"));
    const qint64 counted = revision();
    const int before = steps();
    // A title of only whitespace rejects the whole call, so the new body is not stored either.
    session->edits().updateCard(cardId(4), QStringLiteral(" \n "), QStringLiteral("other"));
    // Texts that are equal once cleaned count as no change.
    session->edits().updateCard(cardId(4), QStringLiteral(" Card  4"), QStringLiteral("body\n"));
    session->edits().updateCard(
        cardId(0), QStringLiteral("Card 0"), QStringLiteral("ignored")); // the same thought
    // An id that is not in the deck is ignored.
    session->edits().updateCard(QUuid::createUuid(), QStringLiteral("x"), QString());
    // Neither the revision nor the step count moved after the first call, so none of the four
    // later calls changed the deck.
    EXPECT_EQ(revision(), counted);
    EXPECT_EQ(steps(), before);
}

TEST_F(EditsTest, AnEditedCardThatGrewOverAnotherSlidesAwayWithoutAStepOfItsOwn)
{
    // Height 700 from y 400 reaches y 1100, overlapping card 2's frame from 800 to 1000.
    host.measurer->heights.insert(cardId(1), 700); // reaches down over card 2
    session->edits().updateCard(cardId(1), QStringLiteral("Longer"), QStringLiteral("much more"));
    EXPECT_EQ(lastStep(), "Edit Card");
    // Only the result is checked: after the edit the two frames no longer touch.
    EXPECT_FALSE(card(1).frame().intersects(card(2).frame()));
    session->undoStack().undo();
    EXPECT_EQ(card(1).frame(), QRectF(0, 400, 300, 200)) << "one step takes edit and slide back";
}

TEST_F(EditsTest, NotesAreStoredAsTypedAndSurviveUndoingAnEarlierStep)
{
    // Unlike card text, the project name keeps its outer and inner spaces.
    session->edits().rename(QStringLiteral("  Spaced  "));
    EXPECT_EQ(session->project().name, "  Spaced  ");
    EXPECT_EQ(lastStep(), "Rename");
    const int before = steps();
    // Notes are stored verbatim, leave editedAt unset and make no undo step.
    session->edits().setNotes(cardId(2), QStringLiteral("  remember this "));
    EXPECT_EQ(card(2).notes, "  remember this ");
    EXPECT_EQ(card(2).editedAt, std::nullopt);
    EXPECT_EQ(steps(), before);
    // Undoing the rename restores the empty name, but the notes stay, since setting them made no
    // step for an undo to revert.
    session->undoStack().undo();
    EXPECT_EQ(session->project().name, QString());
    EXPECT_EQ(card(2).notes, "  remember this ");
}

TEST_F(EditsTest, CopyingPutsTheCardsTextOnTheClipboard)
{
    // rewriteDeck changes the deck directly, giving card 2 a body and card 3 none without going
    // through the edits under test.
    SessionStage::rewriteDeck(*session, [](Project& deck) {
        deck.cards.update(cardId(2), [](Card& c) { c.body = QStringLiteral("The body"); });
        deck.cards.update(cardId(3), [](Card& c) { c.body.clear(); });
    });
    session->edits().copyText(cardId(2));
    // Title and body are joined by one blank line.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "Card 2\n\nThe body");
    session->edits().copyText(cardId(3));
    // With an empty body only the title is copied, with no trailing separator.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "Card 3");

    Card build = card(3);
    build.body = QStringLiteral("Goal");
    build.build = BuildRun {};
    // A card with a build run still starts with title, blank line and body; only the prefix is
    // checked, so more text may follow.
    EXPECT_TRUE(CardEdits::copyText(build).startsWith("Card 3\n\nGoal"));
}

TEST_F(EditsTest, AnOwnDoorIsAddedCleanedAndMeasuredOrAnswersAnOpenQuestion)
{
    // The label is cleaned like a card title: whitespace runs collapse and the ends are trimmed.
    session->edits().addDoor(QStringLiteral("  Why   not\n now? "), cardId(0));
    EXPECT_EQ(lastStep(), "Add Door");
    ASSERT_EQ(card(0).doors.size(), 1);
    const Door door = card(0).doors.first();
    EXPECT_EQ(door.label, "Why not now?");
    EXPECT_TRUE(door.byUser);
    EXPECT_FALSE(door.operation || door.targetID);
    EXPECT_EQ(host.measurer->asked.last(), std::make_pair(cardId(0), true)) << "the starting card's row";

    const int before = steps();
    // A blank label adds nothing.
    session->edits().addDoor(QStringLiteral("   "), cardId(4));
    // Card 4 is given an ask from card 1, once as an open question and once as a lapsed
    // permission; in neither pass does the typed label become a door on card 4.
    for (const bool lapsedPermission : { false, true }) {
        SessionStage::rewriteDeck(*session, [&](Project& deck) {
            deck.cards.update(cardId(4), [&](Card& c) {
                c.asks = AgentAsk::make(
                    lapsedPermission ? AgentAsk::Kind::Permission : AgentAsk::Kind::Question, cardId(1), {});
                if (lapsedPermission)
                    c.asks->lapsed = true;
            });
        });
        session->edits().addDoor(QStringLiteral("Yes, go on"), cardId(4));
        EXPECT_TRUE(card(4).doors.isEmpty());
    }
    // The blank label and both ask passes together added no undo step.
    EXPECT_EQ(steps(), before);
}

TEST_F(EditsTest, AReplyDraftOpensBesideItsCardClearOfSlotsAfterCommittingTheOpenOne)
{
    // A pending slot under the starting card on branch 3, left of it, takes space the draft must
    // avoid and a branch number the reply must not reuse.
    PendingSlot slot;
    slot.id = QUuid::createUuid();
    slot.parentID = cardId(0);
    slot.branch = 3;
    slot.rect = QRectF(-400, 0, 300, 236);
    SessionStage::dealing(*session).setPending({ slot });
    // The next branch is one past the highest in use, pending slots counted: 3 + 1 = 4.
    EXPECT_EQ(session->edits().nextRootBranch(), 4);

    // With no draft open, beginReply only opens one and focuses its parent; the deck and undo
    // stack are untouched.
    session->edits().beginReply(cardId(0));
    ASSERT_TRUE(session->panels().draft());
    const Draft first = *session->panels().draft();
    EXPECT_EQ(first.parentID, cardId(0));
    // A fresh draft is 300 by 150 and is placed clear of the pending slot and of every card frame.
    EXPECT_EQ(first.rect.size(), QSizeF(300, 150));
    EXPECT_FALSE(first.rect.intersects(slot.rect));
    for (const Card& c : session->project().cards)
        EXPECT_FALSE(first.rect.intersects(c.frame())) << c.title.toStdString();
    EXPECT_EQ(session->view().focusID(), cardId(0));
    EXPECT_EQ(steps(), 0) << "opening a draft changes no deck";

    Draft typed = first;
    typed.title = QStringLiteral("My answer");
    // A draft with a typed title is committed as a card, under the step "Reply", by the next
    // beginReply before the draft for card 2 opens.
    SessionStage::panels(*session).setDraft(typed);
    session->edits().beginReply(cardId(2));
    EXPECT_EQ(lastStep(), "Reply");
    // The committed card keeps the draft's id.
    const Card reply = *session->project().cards.find(first.id);
    EXPECT_EQ(reply.branch, 4) << "a reply to the starting card opens a branch";
    EXPECT_EQ(reply.parentID, cardId(0));
    ASSERT_TRUE(session->panels().draft());
    EXPECT_EQ(session->panels().draft()->parentID, cardId(2));
    EXPECT_EQ(session->view().focusID(), cardId(2));
}

TEST_F(EditsTest, DeletingTakesBranchesNamesTheStepAndCleansWhatPointedAtThem)
{
    session->edits().deleteCards({ cardId(0) });
    EXPECT_EQ(steps(), 0) << "the starting card alone is never deleted";

    // Card 3 is a leaf, so one card goes, the step name is singular and no notice appears.
    session->edits().deleteCards({ cardId(3) });
    EXPECT_EQ(lastStep(), "Delete Card");
    EXPECT_FALSE(session->notice());

    // This slot hangs under card 2, which goes with card 1's branch below.
    PendingSlot under;
    under.id = QUuid::createUuid();
    under.parentID = cardId(2);
    SessionStage::dealing(*session).setPending({ under });
    SessionStage::view(*session).setSelection({ cardId(2), cardId(5) });
    SessionStage::view(*session).setFocusID(cardId(4));
    SessionStage::panels(*session).setOpenCardID(cardId(2));
    // Card 0 is in the set but not every card is, so the root stays. Card 1 takes its branch,
    // cards 2 and 4 (3 is already gone): 3 removed, leaving 0 and 5.
    session->edits().deleteCards({ cardId(1), cardId(0) });
    EXPECT_EQ(lastStep(), "Delete Cards");
    EXPECT_EQ(session->project().cards.size(), 2);
    ASSERT_TRUE(session->notice());
    EXPECT_EQ(session->notice()->text, "Removed 3 cards");
    EXPECT_EQ(session->notice()->actionTitle, "Undo");
    EXPECT_TRUE(session->dealing().pending().isEmpty());
    // Deleted ids drop out of the selection and the focus, while the open card id is left as it
    // was.
    EXPECT_EQ(session->view().selection(), QSet<QUuid> { cardId(5) });
    EXPECT_EQ(session->view().focusID(), std::nullopt);
    EXPECT_EQ(session->panels().openCardID(), cardId(2)) << "left as it was";

    // The notice's action undoes the delete: 2 + 3 = 5, because card 3's earlier delete still
    // stands.
    session->notice()->action();
    EXPECT_EQ(session->project().cards.size(), 5);
}

// The "Undo" of a notice stands for one step: whichever route undoes that step, the
// offer goes with it, and a step made after it ends the offer rather than becoming what
// the button undoes.
TEST_F(EditsTest, ANoticeOfferingUndoGoesOnceItsStepIsNoLongerTheLatest)
{
    // cardsAfter is 6 when the delete itself is undone and 4 when a later rename covers it.
    const struct {
        const char* route;
        std::function<void(ProjectSession&)> act;
        int cardsAfter;
    } cases[] = {
        { "undone from the stack (Ctrl+Z, the Edit menu)", [](ProjectSession& s) { s.undoStack().undo(); },
            6 },
        { "undone by its own button", [](ProjectSession& s) { s.notice()->action(); }, 6 },
        { "covered by a newer step", [](ProjectSession& s) { s.edits().rename(QStringLiteral("Later")); },
            4 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.route);
        // Each pass reopens a fresh hand deck so one case never sees another's steps.
        open(handDeck());
        // Card 3 lies under card 2, so this removes two of six cards and leaves four.
        session->edits().deleteCards({ cardId(2), cardId(3) });
        ASSERT_TRUE(session->notice());
        ASSERT_EQ(session->notice()->text, "Removed 2 cards");
        // The action is copied out so it can still be called after the notice has gone.
        const std::function<void()> offered = session->notice()->action;
        c.act(*session);
        EXPECT_FALSE(session->notice());
        EXPECT_EQ(session->project().cards.size(), c.cardsAfter);
        const QString latest = lastStep();
        offered(); // a button pressed as the notice leaves takes back nothing else
        EXPECT_EQ(lastStep(), latest);
        EXPECT_EQ(session->project().cards.size(), c.cardsAfter);
    }

    // Redoing the step does not bring back an offer that has gone; a newer notice is
    // not cleared by the stack.
    open(handDeck());
    session->edits().deleteCards({ cardId(2), cardId(3) });
    // The notice that left on undo stays gone after redo.
    session->undoStack().undo();
    session->undoStack().redo();
    EXPECT_FALSE(session->notice());
    session->notify(QStringLiteral("Something else"));
    session->undoStack().undo();
    ASSERT_TRUE(session->notice());
    EXPECT_EQ(session->notice()->text, "Something else");
}

TEST_F(EditsTest, DeletingEveryCardTakesTheStartingCardToo)
{
    // needsKey and addingDoorTo are set so the test can see both reset once the deck is empty.
    SessionStage::dealing(*session).setNeedsKey(true);
    SessionStage::panels(*session).setAddingDoorTo(cardId(1));
    QSet<QUuid> all;
    for (const Card& c : session->project().cards)
        all.insert(c.id);
    // Every id is in the set, the root included, so unlike the earlier cases the root goes too.
    session->edits().deleteCards(all);
    EXPECT_TRUE(session->project().cards.isEmpty());
    EXPECT_FALSE(session->dealing().needsKey());
    EXPECT_EQ(session->panels().addingDoorTo(), std::nullopt);
    // One undo brings back all six cards.
    session->undoStack().undo();
    EXPECT_EQ(session->project().cards.size(), 6);
}

} // namespace
} // namespace qh::session_test
