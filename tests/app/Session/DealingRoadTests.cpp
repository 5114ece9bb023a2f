/*
 * Drives a ProjectSession through the whole dealing road against the fixture's queued runner.
 * Nothing the model is asked runs until answer() drains host.runner and the event loop. Submitting
 * a root places three pending deal slots, and the landed cards take those slots' ids. Choosing a
 * door places one door slot, and its answer becomes a deeper card under the chosen one. Undo then
 * removes these steps in reverse order; the other tests cover another direction and the path with
 * no model.
 */
#include "DealingTestSupport.h"

namespace qh::sessiontest {
namespace {

using DealingRoadTest = DealingTest;

// The offline model carries the whole road: a thought, its three cards, a walked door,
// and undo back to the starting card.
TEST_F(DealingRoadTest, AThoughtDealsThreeCardsADoorIsWalkedAndUndoGoesBackStepByStep)
{
    // Each test opens a fresh empty project through the fixture, so no cards, slots or undo steps
    // carry over.
    openEmpty();
    // The padded text checks that the root title is trimmed, while the project name is expected to
    // be a shorter form of the same thought.
    session->submitRoot(QStringLiteral("  How should neighbours share a dinner?\n"));
    const std::optional<Card> root = session->project().root();
    ASSERT_TRUE(root);
    EXPECT_EQ(root->title, "How should neighbours share a dinner?");
    EXPECT_EQ(session->project().name, "How should neighbours share a");
    ASSERT_EQ(session->dealing().pending().size(), 3);
    // The ids are kept now because the pending list empties once the hand lands, and each card is
    // later matched against them.
    const QList<QUuid> slots = slotIDs();
    for (int i = 0; i < 3; ++i) {
        const PendingSlot& slot = session->dealing().pending()[i];
        EXPECT_EQ(slot.kind, PendingSlot::Kind(PendingSlot::Deal { i }));
        EXPECT_EQ(slot.rect.size(), QSizeF(300, 236));
        // Only the first slot is marked to show an error, so a failed hand explains itself once.
        EXPECT_EQ(slot.showsError, i == 0);
        EXPECT_EQ(slot.branch, i);
    }
    EXPECT_EQ(host.runner.waiting(), 1) << "one task fills the three slots";

    // answer() runs the queued task and delivers its result; the three slots then give way to
    // cards.
    answer();
    EXPECT_TRUE(session->dealing().pending().isEmpty());
    const QList<Card> dealt = hand();
    ASSERT_EQ(dealt.size(), 3);
    for (const Card& card : dealt) {
        EXPECT_TRUE(slots.contains(card.id)) << "a card takes its slot's id";
        EXPECT_EQ(card.origin, CardOrigin::Ai);
        EXPECT_EQ(card.depth, 1);
        EXPECT_EQ(card.dealer, DealerProfile::quill().name);
        EXPECT_FALSE(card.doors.isEmpty());
    }
    // Landing the hand pushes one undo step named "Deal", and the three cards are marked fresh
    // until the fake clock moves on.
    EXPECT_EQ(session->undoStack().undoText(), "Deal");
    EXPECT_EQ(session->dealing().fresh().size(), 3);
    clock.advance(std::chrono::seconds(2));
    EXPECT_TRUE(session->dealing().fresh().isEmpty()) << "the arrival ends two seconds later";

    const Card first = dealt.first();
    const Door door = first.doors.first();
    // The two false arguments ask for neither a deep nor a web deal.
    session->choose(door.id, first.id, false, false);
    ASSERT_EQ(session->dealing().pending().size(), 1);
    const PendingSlot doorSlot = session->dealing().pending().first();
    EXPECT_EQ(doorSlot.kind, PendingSlot::Kind(PendingSlot::Door { first.id, door.id }));
    EXPECT_EQ(doorSlot.label, door.label);
    EXPECT_EQ(session->dealingController().latestDoorSlot(), doorSlot.id);
    // Choosing the same door again while its slot waits must not queue a second request.
    session->choose(door.id, first.id, false, false);
    EXPECT_EQ(session->dealing().pending().size(), 1) << "a door being dealt is dealt once";

    answer();
    EXPECT_TRUE(session->dealing().pending().isEmpty());
    // The walked card takes the door slot's id, one level deeper on its parent's branch.
    const Card* walked = session->project().cards.find(doorSlot.id);
    ASSERT_TRUE(walked);
    EXPECT_EQ(walked->parentID, first.id);
    EXPECT_EQ(walked->viaDoorID, door.id);
    EXPECT_EQ(walked->depth, 2);
    EXPECT_EQ(walked->branch, first.branch);
    EXPECT_EQ(walked->model, "test/model");
    // The parent's door now points at the new card, which is what makes it count as explored.
    EXPECT_EQ(session->project().cards.find(first.id)->doors.first().targetID, walked->id);
    EXPECT_EQ(session->view().focusID(), walked->id);
    EXPECT_EQ(session->undoStack().undoText(), "Open Door");

    // Choosing an explored door selects its card instead of dealing again.
    session->choose(door.id, first.id, false, false);
    EXPECT_TRUE(session->dealing().pending().isEmpty()) << "a walked door reveals its card";
    EXPECT_EQ(session->view().selection(), QSet<QUuid> { walked->id });

    // The first undo removes the walked card and unexplores the door; the second removes the dealt
    // hand, leaving only the root and "Start Project".
    session->undoStack().undo();
    EXPECT_FALSE(session->project().cards.contains(doorSlot.id));
    EXPECT_FALSE(session->project().cards.find(first.id)->doors.first().isExplored());
    session->undoStack().undo();
    EXPECT_EQ(session->project().cards.size(), 1);
    EXPECT_EQ(session->undoStack().undoText(), "Start Project");
}

TEST_F(DealingRoadTest, AnotherDirectionDealsOneCardUnderTheStartingThought)
{
    openEmpty();
    dealHand();
    // The second call comes while the first request still waits and is ignored.
    session->dealAnotherDirection();
    session->dealAnotherDirection();
    ASSERT_EQ(session->dealing().pending().size(), 1) << "one request at a time";
    const PendingSlot slot = session->dealing().pending().first();
    // The opening hand used branches 0 to 2, so the next direction takes branch 3.
    EXPECT_EQ(slot.branch, 3);
    answer();
    const Card* card = session->project().cards.find(slot.id);
    ASSERT_TRUE(card);
    EXPECT_EQ(card->parentID, session->project().root()->id);
    EXPECT_EQ(card->depth, 1);
    EXPECT_FALSE(card->viaDoorID);
    EXPECT_EQ(session->undoStack().undoText(), "Deal Another Direction");
}

TEST_F(DealingRoadTest, WithoutAModelTheRootStaysAndTheKeyEntryShowsThenAKeyDealsTheHand)
{
    openEmpty();
    // The model is turned off after opening but before submitting, so the root is created while
    // its deal is refused.
    host.settings.configured = false;
    session->submitRoot(QStringLiteral("A thought"));
    EXPECT_EQ(session->project().cards.size(), 1);
    EXPECT_TRUE(session->dealing().pending().isEmpty());
    EXPECT_TRUE(session->dealing().needsKey());
    // Creating the root is still its own undo step even though no deal followed.
    EXPECT_EQ(session->undoStack().undoText(), "Start Project");
    host.settings.configured = true;
    // The root has no children yet, so a model becoming ready deals the opening hand.
    session->modelBecameReady();
    EXPECT_FALSE(session->dealing().needsKey());
    EXPECT_EQ(session->dealing().pending().size(), 3);
    answer();
    EXPECT_EQ(hand().size(), 3);
}

} // namespace
} // namespace qh::sessiontest
