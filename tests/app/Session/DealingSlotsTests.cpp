#include "DealingTestSupport.h"

namespace qh::sessiontest {
namespace {

using DealingSlotsTest = DealingTest;

TEST_F(DealingSlotsTest, ANewerOpeningDealReplacesTheWaitingOneWhoseAnswerIsDropped)
{
    openEmpty();
    session->submitRoot(QStringLiteral("A thought"));
    const QList<QUuid> first = slotIDs();
    session->dealOpening();
    ASSERT_EQ(session->pending().size(), 3);
    for (const QUuid& id : first)
        EXPECT_FALSE(slotOf(id)) << "the earlier slots go at once";
    answer();
    EXPECT_EQ(hand().size(), 3) << "only the newer hand lands";
    EXPECT_TRUE(session->pending().isEmpty());
    EXPECT_EQ(session->dealingTasks().taskCount(), 0);
    EXPECT_EQ(session->dealingTasks().slotCount(), 0);
}

TEST_F(DealingSlotsTest, CancellingOneOpeningSlotCancelsTheHandAndNothingLands)
{
    for (const bool wholeDeal : { false, true }) {
        SCOPED_TRACE(wholeDeal ? "cancelDeal" : "cancelSlot");
        openEmpty();
        session->submitRoot(QStringLiteral("A thought"));
        if (wholeDeal)
            session->cancelDeal();
        else
            session->cancelSlot(session->pending()[1].id);
        EXPECT_TRUE(session->pending().isEmpty());
        EXPECT_EQ(session->dealingTasks().taskCount(), 0);
        answer();
        EXPECT_TRUE(hand().isEmpty());
        EXPECT_TRUE(session->pending().isEmpty());
    }
}

TEST_F(DealingSlotsTest, AHandLandsInTheSlotsStillThereWithStaggeredArrivals)
{
    openEmpty();
    session->submitRoot(QStringLiteral("A thought"));
    const QList<QUuid> slots = slotIDs();
    QList<PendingSlot> without = session->pending();
    without.removeAt(1);
    session->setPending(without);
    answer();
    ASSERT_EQ(hand().size(), 2);
    EXPECT_TRUE(session->project().cards.contains(slots[0]));
    EXPECT_FALSE(session->project().cards.contains(slots[1]));
    EXPECT_TRUE(session->project().cards.contains(slots[2]));
    EXPECT_EQ(session->fresh().value(slots[0]).delay, 0);
    EXPECT_DOUBLE_EQ(session->fresh().value(slots[2]).delay, 0.09);
}

// A door answer that comes back after what it answers went lands nothing and leaves no
// slot behind.
TEST_F(DealingSlotsTest, ADoorAnswerAfterItsCardDoorSlotOrSessionWentIsDropped)
{
    const struct {
        const char* name;
        std::function<void(ProjectSession&, const Card&, const QUuid&)> meanwhile;
    } cases[] = {
        { "card deleted",
            [](ProjectSession& s, const Card& card, const QUuid&) { s.deleteCards({ card.id }); } },
        { "door removed",
            [](ProjectSession& s, const Card& card, const QUuid&) {
                s.removeDoor(card.doors[0].id, card.id);
            } },
        { "slot cancelled", [](ProjectSession& s, const Card&, const QUuid& slot) { s.cancelSlot(slot); } },
        { "slot gone", [](ProjectSession& s, const Card&, const QUuid&) { s.setPending({}); } },
        { "session discarded", [](ProjectSession& s, const Card&, const QUuid&) { s.discard(); } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        openEmpty();
        dealHand();
        const Card card = hand().first();
        const qsizetype before = session->project().cards.size();
        session->choose(card.doors[0].id, card.id, false, false);
        const QUuid slot = session->pending().first().id;
        c.meanwhile(*session, card, slot);
        const qsizetype after = session->project().cards.size();
        answer();
        EXPECT_FALSE(session->project().cards.contains(slot));
        EXPECT_EQ(session->project().cards.size(), after);
        EXPECT_LE(after, before);
        // A discarded session changes nothing at all.
        EXPECT_TRUE(session->pending().isEmpty() || session->isDiscarded());
    }
}

TEST_F(DealingSlotsTest, AFailedOpeningDealShowsItsErrorOnceOrTurnsIntoTheKeyEntry)
{
    const AIError errors[] = { AIError::server(QStringLiteral("down")), AIError::invalidKey(),
        AIError::modelUnavailable(QStringLiteral("m")),
        AIError::notSignedIn(QStringLiteral("p"), QStringLiteral("h")), AIError::noCredits(),
        AIError::rateLimited(), AIError::offline(), AIError::timeout(), AIError::unreadable(),
        AIError::missingKey(), AIError::cancelled() };
    for (const AIError& error : errors) {
        SCOPED_TRACE(error.headline().toStdString());
        openEmpty();
        script({ error, error });
        session->submitRoot(QStringLiteral("A thought"));
        const QList<QUuid> slots = slotIDs();
        answer();
        EXPECT_TRUE(hand().isEmpty());
        if (error == AIError::cancelled() || error == AIError::missingKey()) {
            EXPECT_TRUE(session->pending().isEmpty());
            EXPECT_EQ(session->needsKey(), error == AIError::missingKey());
            continue;
        }
        ASSERT_EQ(session->pending().size(), 3);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(session->pending()[i].error, error);
            EXPECT_EQ(session->pending()[i].showsError, i == 0) << "the first slot explains the hand";
        }
        EXPECT_FALSE(session->needsKey());
        session->dismissSlot(slots[0]);
        EXPECT_TRUE(session->pending().isEmpty()) << "the explaining slot dismisses the whole hand";
    }
}

TEST_F(DealingSlotsTest, RetryingAFailedDoorKeepsItsSlotAndDealsAnewUnderTheSameId)
{
    openEmpty();
    dealHand();
    const Card card = hand().first();
    script({ AIError::server(QStringLiteral("down")), cardsReply({ "Second try" }) });
    session->choose(card.doors[0].id, card.id, false, false);
    const PendingSlot waiting = session->pending().first();
    answer();
    ASSERT_EQ(session->pending().size(), 1);
    EXPECT_EQ(session->pending().first().error, AIError::server(QStringLiteral("down")));

    clock.advance(std::chrono::seconds(30));
    host.settings.configured = false;
    session->retry(waiting.id);
    EXPECT_EQ(session->pending().first().error, AIError::missingKey())
        << "no model: stays failed and says why";
    EXPECT_TRUE(session->needsKey());

    host.settings.configured = true;
    session->choose(card.doors[0].id, card.id, false, false); // walking the failed door retries it
    ASSERT_EQ(session->pending().size(), 1);
    const PendingSlot again = session->pending().first();
    EXPECT_EQ(again.id, waiting.id);
    EXPECT_EQ(again.createdAt, waiting.createdAt);
    EXPECT_FALSE(again.error);
    EXPECT_TRUE(session->dealingTasks().isRunning(waiting.id));
    answer();
    ASSERT_TRUE(session->project().cards.contains(waiting.id));
    EXPECT_EQ(session->project().cards.find(waiting.id)->title, "Second try");

    session->choose(hand()[1].doors[0].id, hand()[1].id, false, false);
    const QUuid failing = session->pending().first().id;
    answer(); // the script has nothing more: a server error
    session->dismissSlot(failing);
    EXPECT_TRUE(session->pending().isEmpty());
}

// A card takes its slot's id, and a card dealt without doors asks for doors under that
// id while the walk's task is still finishing: the door request must stay reachable.
TEST_F(DealingSlotsTest, ADoorRequestUnderAWalkedCardsIdStaysTrackedAndIsCancelledByCancelAll)
{
    openEmpty();
    dealHand();
    const Card card = hand().first();
    const auto provider = script({ cardsReply({ "Doorless" }, {}) });
    session->choose(card.doors[0].id, card.id, false, false);
    const QUuid slot = session->pending().first().id;
    host.runner.runAll();
    QCoreApplication::processEvents();
    ASSERT_TRUE(session->project().cards.contains(slot));
    EXPECT_TRUE(session->busyCards().contains(slot));
    EXPECT_TRUE(session->dealingTasks().isRunning(slot)) << "the walk's end took only its own handle";

    session->cancelAll();
    EXPECT_FALSE(session->dealingTasks().isRunning(slot));
    answer();
    EXPECT_EQ(provider->calls.size(), 1) << "the cancelled door request never asked";
    EXPECT_FALSE(session->notice() && session->notice()->text.startsWith(u"Couldn't find doors"))
        << "a cancelled door request ends silently";
    EXPECT_FALSE(session->busyCards().contains(slot));
}

TEST_F(DealingSlotsTest, OnlyTheRethinksOwnDealJoinsItsUndoStep)
{
    openEmpty();
    dealHand();
    host.settings.configured = false;
    session->rethink(QStringLiteral("A different thought"), true);
    EXPECT_EQ(session->undoStack().undoText(), "Change Starting Thought");
    EXPECT_TRUE(session->needsKey()) << "the rethink's deal was refused";
    host.settings.configured = true;
    session->dealOpening();
    answer();
    EXPECT_EQ(session->undoStack().undoText(), "Deal") << "a later deal keeps its own step";

    session->rethink(QStringLiteral("A third thought"), true);
    answer();
    EXPECT_EQ(hand().size(), 3);
    EXPECT_EQ(session->undoStack().undoText(), "Change Starting Thought") << "its own deal joins";
    session->undoStack().undo();
    EXPECT_EQ(session->project().root()->title, "A different thought");
    EXPECT_EQ(hand().size(), 3);
}

TEST_F(DealingSlotsTest, TheLatestWalkedDoorTakesTheFocusUnlessThePersonMovedOn)
{
    const struct {
        const char* name;
        std::function<void(ProjectSession&, const QList<Card>&)> meanwhile;
        bool focusMoves;
    } cases[] = {
        { "nothing moved", [](ProjectSession&, const QList<Card>&) {}, true },
        { "focus elsewhere", [](ProjectSession& s, const QList<Card>& h) { s.setFocusID(h[2].id); }, false },
        { "card open", [](ProjectSession& s, const QList<Card>& h) { s.setOpenCardID(h[2].id); }, false },
        { "my deck open", [](ProjectSession& s, const QList<Card>&) { s.setDeckOpen(true); }, false },
        { "another door walked",
            [](ProjectSession& s, const QList<Card>& h) {
                s.choose(h[1].doors[0].id, h[1].id, false, false);
            },
            false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        openEmpty();
        dealHand();
        const QList<Card> dealt = hand();
        session->choose(dealt[0].doors[0].id, dealt[0].id, false, false);
        const QUuid slot = session->pending().first().id;
        c.meanwhile(*session, dealt);
        host.runner.runNext();
        QCoreApplication::processEvents();
        ASSERT_TRUE(session->project().cards.contains(slot));
        EXPECT_EQ(session->focusID() == slot, c.focusMoves);
    }
}

TEST_F(DealingSlotsTest, CardsLandingOutOfSightAreAnnouncedAndShownOldestFirst)
{
    openEmpty();
    dealHand();
    const QList<Card> dealt = hand();
    session->setCamera(Camera { 50000, 50000, 1 }); // looking far away
    session->setFocusID(std::nullopt);
    session->choose(dealt[0].doors[0].id, dealt[0].id, false, false);
    const QUuid first = session->pending().first().id;
    session->setFocusID(std::nullopt);
    answer();
    ASSERT_TRUE(session->notice());
    EXPECT_TRUE(session->notice()->text.startsWith(u"New card ready: “"));
    EXPECT_EQ(session->notice()->actionTitle, "Show");

    session->setFocusID(std::nullopt);
    session->setSelection({});
    session->choose(dealt[1].doors[0].id, dealt[1].id, false, false);
    const QUuid second = session->pending().first().id;
    session->setFocusID(dealt[2].id);
    session->setCamera(Camera { 50000, 50000, 1 });
    answer();
    EXPECT_EQ(session->unseenResponses(), (QList<QUuid> { first, second }));
    EXPECT_EQ(session->notice()->text, "2 new cards are ready");

    session->notice()->action();
    EXPECT_EQ(session->focusID(), first) << "the older card is shown first";
    EXPECT_EQ(session->notice()->text, "1 more new card");
    session->notice()->action();
    EXPECT_EQ(session->focusID(), second);
    EXPECT_TRUE(session->unseenResponses().isEmpty());
}

} // namespace
} // namespace qh::sessiontest
