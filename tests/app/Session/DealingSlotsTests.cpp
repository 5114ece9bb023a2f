/*
 * Checks how the session keeps its pending slots and running tasks consistent when deals are
 * replaced, cancelled, fail, retry or land after what they answered has changed. SessionStage
 * gives tests direct setters into the session's dealing, view and panels state, so a change can be
 * made between asking and answering. Most tests use the fixture's queued runner and decide when
 * answers arrive with answer(), runAll() or runNext(). One test uses a real ThreadPoolRunner to
 * show that cancelling reaches a request the provider is holding. Other cases cover error display
 * per AIError kind, undo grouping for a rethink, focus and out-of-sight notices.
 */
#include "DealingTestSupport.h"
#include "app/Session/SessionStage.h"

#include "Session/SessionEdits.h"
#include "Support/ThreadPoolRunner.h"

#include <QElapsedTimer>
#include <QThread>

namespace qh::sessiontest {
namespace {

using DealingSlotsTest = DealingTest;

TEST_F(DealingSlotsTest, ANewerOpeningDealReplacesTheWaitingOneWhoseAnswerIsDropped)
{
    openEmpty();
    session->submitRoot(QStringLiteral("A thought"));
    const QList<QUuid> first = slotIDs();
    // A second opening deal while the first still waits replaces it; the first task stays queued,
    // but its answer must be ignored.
    session->dealOpening();
    ASSERT_EQ(session->dealing().pending().size(), 3);
    for (const QUuid& id : first)
        EXPECT_FALSE(slotOf(id)) << "the earlier slots go at once";
    // Both queued tasks run here; only the newer one's cards may land.
    answer();
    EXPECT_EQ(hand().size(), 3) << "only the newer hand lands";
    EXPECT_TRUE(session->dealing().pending().isEmpty());
    // No tasks or slot entries may be left behind once the answer lands.
    EXPECT_EQ(session->dealingController().tasks().taskCount(), 0);
    EXPECT_EQ(session->dealingController().tasks().slotCount(), 0);
}

TEST_F(DealingSlotsTest, CancellingOneOpeningSlotCancelsTheHandAndNothingLands)
{
    // Both cancel paths run in turn; openEmpty reopens a fresh session each time.
    for (const bool wholeDeal : { false, true }) {
        SCOPED_TRACE(wholeDeal ? "cancelDeal" : "cancelSlot");
        openEmpty();
        session->submitRoot(QStringLiteral("A thought"));
        if (wholeDeal)
            session->cancelDeal();
        else
            session->cancelSlot(session->dealing().pending()[1].id);
        EXPECT_TRUE(session->dealing().pending().isEmpty());
        EXPECT_EQ(session->dealingController().tasks().taskCount(), 0);
        // The task was already queued, so it still runs, and its result must land nothing.
        answer();
        EXPECT_TRUE(hand().isEmpty());
        EXPECT_TRUE(session->dealing().pending().isEmpty());
    }
}

// On the program's thread pool: a request held by the model is stopped by its token.
TEST_F(DealingSlotsTest, CancellingADealStopsTheRequestTheModelIsHolding)
{
    // A real pool of two threads replaces the fixture's queued runner for this test only.
    ThreadPoolRunner pool(2);
    host.pool = &pool;
    openEmpty();
    const auto provider = script({ cardsReply({ "A", "B", "C" }) });
    // The gate holds the request inside the provider, and held() counts how many requests it is
    // holding.
    provider->gate = std::make_shared<ProviderGate>();
    session->submitRoot(QStringLiteral("A thought"));
    // Without turning the event loop, which would deliver what the deal does meanwhile.
    QElapsedTimer waited;
    waited.start();
    // Polls with short sleeps up to a bounded wait; it does not turn the event loop while waiting.
    while (provider->gate->held() == 0 && waited.elapsed() < test::patient(5000))
        QThread::msleep(1);
    // The result is kept and cancelDeal runs before the ASSERT, so a failing ASSERT, which returns
    // from the test, cannot skip the cancel.
    const bool reached = provider->gate->held() > 0;
    session->cancelDeal();
    ASSERT_TRUE(reached) << "the request never reached the model";
    EXPECT_TRUE(session->dealing().pending().isEmpty());
    // Waits for the worker threads, then lets queued results reach the session on this thread.
    pool.waitForDone();
    QCoreApplication::processEvents();
    EXPECT_TRUE(provider->calls.empty()) << "the held request ended at its token";
    EXPECT_TRUE(hand().isEmpty());
    EXPECT_TRUE(session->dealing().pending().isEmpty());
    EXPECT_EQ(session->dealingController().tasks().taskCount(), 0);
    // The pool is local and dies at the end of this scope, so host must not keep pointing at it.
    host.pool = nullptr;
}

TEST_F(DealingSlotsTest, AHandLandsInTheSlotsStillThereWithStaggeredArrivals)
{
    openEmpty();
    session->submitRoot(QStringLiteral("A thought"));
    const QList<QUuid> slots = slotIDs();
    // The middle slot is removed directly, as if it had gone before the answer came back.
    QList<PendingSlot> without = session->dealing().pending();
    without.removeAt(1);
    SessionStage::dealing(*session).setPending(without);
    answer();
    ASSERT_EQ(hand().size(), 2);
    EXPECT_TRUE(session->project().cards.contains(slots[0]));
    EXPECT_FALSE(session->project().cards.contains(slots[1]));
    EXPECT_TRUE(session->project().cards.contains(slots[2]));
    // The landed cards arrive staggered: the first has no delay and a later one a small positive
    // delay.
    EXPECT_EQ(session->dealing().fresh().value(slots[0]).delay, 0);
    EXPECT_DOUBLE_EQ(session->dealing().fresh().value(slots[2]).delay, 0.09);
}

// A door answer that comes back after what it answers went lands nothing and leaves no
// slot behind.
TEST_F(DealingSlotsTest, ADoorAnswerAfterItsCardDoorSlotOrSessionWentIsDropped)
{
    // Each case runs its meanwhile action between walking a door and letting the model answer.
    const struct {
        const char* name;
        std::function<void(ProjectSession&, const Card&, const QUuid&)> meanwhile;
    } cases[] = {
        { "card deleted",
            [](ProjectSession& s, const Card& card, const QUuid&) { s.edits().deleteCards({ card.id }); } },
        { "door removed",
            [](ProjectSession& s, const Card& card, const QUuid&) {
                s.removeDoor(card.doors[0].id, card.id);
            } },
        { "slot cancelled", [](ProjectSession& s, const Card&, const QUuid& slot) { s.cancelSlot(slot); } },
        { "slot gone",
            [](ProjectSession& s, const Card&, const QUuid&) { SessionStage::dealing(s).setPending({}); } },
        { "session discarded", [](ProjectSession& s, const Card&, const QUuid&) { s.discard(); } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        openEmpty();
        dealHand();
        const Card card = hand().first();
        // The count is taken again after meanwhile, because deleting a card or discarding changes
        // it.
        const qsizetype before = session->project().cards.size();
        session->choose(card.doors[0].id, card.id, false, false);
        const QUuid slot = session->dealing().pending().first().id;
        c.meanwhile(*session, card, slot);
        const qsizetype after = session->project().cards.size();
        answer();
        EXPECT_FALSE(session->project().cards.contains(slot));
        EXPECT_EQ(session->project().cards.size(), after);
        // None of the actions adds cards, so the count can only stay the same or drop.
        EXPECT_LE(after, before);
        // A discarded session changes nothing at all.
        EXPECT_TRUE(session->dealing().pending().isEmpty() || session->isDiscarded());
    }
}

TEST_F(DealingSlotsTest, AFailedOpeningDealShowsItsErrorOnceOrTurnsIntoTheKeyEntry)
{
    // Eleven error kinds, each scripted as the reply to the opening deal.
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
        // Cancelled and missing-key failures leave no failed slots; only the missing key turns
        // into the key entry.
        if (error == AIError::cancelled() || error == AIError::missingKey()) {
            EXPECT_TRUE(session->dealing().pending().isEmpty());
            EXPECT_EQ(session->dealing().needsKey(), error == AIError::missingKey());
            continue;
        }
        ASSERT_EQ(session->dealing().pending().size(), 3);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(session->dealing().pending()[i].error, error);
            EXPECT_EQ(session->dealing().pending()[i].showsError, i == 0)
                << "the first slot explains the hand";
        }
        EXPECT_FALSE(session->dealing().needsKey());
        // Dismissing the explaining first slot must remove all three failed slots, not just that
        // one.
        session->dismissSlot(slots[0]);
        EXPECT_TRUE(session->dealing().pending().isEmpty()) << "the explaining slot dismisses the whole hand";
    }
}

TEST_F(DealingSlotsTest, RetryingAFailedDoorKeepsItsSlotAndDealsAnewUnderTheSameId)
{
    openEmpty();
    dealHand();
    const Card card = hand().first();
    // The first door request gets a server error; the next request gets one card titled "Second
    // try".
    script({ AIError::server(QStringLiteral("down")), cardsReply({ "Second try" }) });
    session->choose(card.doors[0].id, card.id, false, false);
    const PendingSlot waiting = session->dealing().pending().first();
    answer();
    ASSERT_EQ(session->dealing().pending().size(), 1);
    EXPECT_EQ(session->dealing().pending().first().error, AIError::server(QStringLiteral("down")));

    // Time moves on so the retried slot can be checked to keep its original createdAt.
    clock.advance(std::chrono::seconds(30));
    host.settings.configured = false;
    // Retrying with no model configured does not deal; the slot keeps failing, now with the
    // missing-key error.
    session->retry(waiting.id);
    EXPECT_EQ(session->dealing().pending().first().error, AIError::missingKey())
        << "no model: stays failed and says why";
    EXPECT_TRUE(session->dealing().needsKey());

    host.settings.configured = true;
    session->choose(card.doors[0].id, card.id, false, false); // walking the failed door retries it
    ASSERT_EQ(session->dealing().pending().size(), 1);
    const PendingSlot again = session->dealing().pending().first();
    EXPECT_EQ(again.id, waiting.id);
    EXPECT_EQ(again.createdAt, waiting.createdAt);
    EXPECT_FALSE(again.error);
    // The new request is tracked under the slot's own id, which the landed card will also take.
    EXPECT_TRUE(session->dealingController().tasks().isRunning(waiting.id));
    answer();
    ASSERT_TRUE(session->project().cards.contains(waiting.id));
    EXPECT_EQ(session->project().cards.find(waiting.id)->title, "Second try");

    session->choose(hand()[1].doors[0].id, hand()[1].id, false, false);
    const QUuid failing = session->dealing().pending().first().id;
    answer(); // the script has nothing more: a server error
    // A failed door slot can be dismissed on its own, leaving nothing pending.
    session->dismissSlot(failing);
    EXPECT_TRUE(session->dealing().pending().isEmpty());
}

// A card takes its slot's id, and a card dealt without doors asks for doors under that
// id while the walk's task is still finishing: the door request must stay reachable.
TEST_F(DealingSlotsTest, ADoorRequestUnderAWalkedCardsIdStaysTrackedAndIsCancelledByCancelAll)
{
    openEmpty();
    dealHand();
    const Card card = hand().first();
    // The empty door list makes the walked card land without doors, so the session asks for doors
    // under its id.
    const auto provider = script({ cardsReply({ "Doorless" }, {}) });
    session->choose(card.doors[0].id, card.id, false, false);
    const QUuid slot = session->dealing().pending().first().id;
    // One runAll without the full answer() lets the walk finish while the door request it asked
    // for stays queued.
    host.runner.runAll();
    QCoreApplication::processEvents();
    ASSERT_TRUE(session->project().cards.contains(slot));
    // While its doors are being asked for, the card is listed as busy.
    EXPECT_TRUE(session->dealing().busyCards().contains(slot));
    EXPECT_TRUE(session->dealingController().tasks().isRunning(slot))
        << "the walk's end took only its own handle";

    // cancelAll must reach the door request even though it shares the id of the walk that just
    // ended.
    session->cancelAll();
    EXPECT_FALSE(session->dealingController().tasks().isRunning(slot));
    answer();
    // The script held one reply and the walk used it, so one call means the door request never
    // reached the model.
    EXPECT_EQ(provider->calls.size(), 1) << "the cancelled door request never asked";
    EXPECT_FALSE(session->notice() && session->notice()->text.startsWith(u"Couldn't find doors"))
        << "a cancelled door request ends silently";
    EXPECT_FALSE(session->dealing().busyCards().contains(slot));
}

TEST_F(DealingSlotsTest, OnlyTheRethinksOwnDealJoinsItsUndoStep)
{
    openEmpty();
    dealHand();
    // With no model, the rethink changes the root but its deal is refused.
    host.settings.configured = false;
    session->rethink(QStringLiteral("A different thought"), true);
    EXPECT_EQ(session->undoStack().undoText(), "Change Starting Thought");
    EXPECT_TRUE(session->dealing().needsKey()) << "the rethink's deal was refused";
    host.settings.configured = true;
    // This deal comes later and separately, so it gets its own "Deal" step.
    session->dealOpening();
    answer();
    EXPECT_EQ(session->undoStack().undoText(), "Deal") << "a later deal keeps its own step";

    // Now the rethink's deal runs, and its cards join the rethink's undo step.
    session->rethink(QStringLiteral("A third thought"), true);
    answer();
    EXPECT_EQ(hand().size(), 3);
    EXPECT_EQ(session->undoStack().undoText(), "Change Starting Thought") << "its own deal joins";
    // Undo reverts the root's title while three cards still hang under it.
    session->undoStack().undo();
    EXPECT_EQ(session->project().root()->title, "A different thought");
    EXPECT_EQ(hand().size(), 3);
}

TEST_F(DealingSlotsTest, TheLatestWalkedDoorTakesTheFocusUnlessThePersonMovedOn)
{
    // Each case changes what the person is looking at between walking a door and its answer
    // landing.
    const struct {
        const char* name;
        std::function<void(ProjectSession&, const QList<Card>&)> meanwhile;
        bool focusMoves;
    } cases[] = {
        { "nothing moved", [](ProjectSession&, const QList<Card>&) {}, true },
        { "focus elsewhere",
            [](ProjectSession& s, const QList<Card>& h) { SessionStage::view(s).setFocusID(h[2].id); },
            false },
        { "card open",
            [](ProjectSession& s, const QList<Card>& h) { SessionStage::panels(s).setOpenCardID(h[2].id); },
            false },
        { "my deck open",
            [](ProjectSession& s, const QList<Card>&) { SessionStage::panels(s).setDeckOpen(true); }, false },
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
        const QUuid slot = session->dealing().pending().first().id;
        c.meanwhile(*session, dealt);
        // runNext runs only the first queued task, the first door's answer, so in the "another
        // door walked" case the second walk stays pending.
        host.runner.runNext();
        QCoreApplication::processEvents();
        ASSERT_TRUE(session->project().cards.contains(slot));
        // Focus follows the landed card only when nothing moved in between.
        EXPECT_EQ(session->view().focusID() == slot, c.focusMoves);
    }
}

TEST_F(DealingSlotsTest, CardsLandingOutOfSightAreAnnouncedAndShownOldestFirst)
{
    openEmpty();
    dealHand();
    const QList<Card> dealt = hand();
    // The camera is placed far from the cards and focus cleared, so the landed card falls out of
    // sight.
    SessionStage::view(*session).setCamera(Camera { 50000, 50000, 1 }); // looking far away
    SessionStage::view(*session).setFocusID(std::nullopt);
    session->choose(dealt[0].doors[0].id, dealt[0].id, false, false);
    const QUuid first = session->dealing().pending().first().id;
    // Choosing a door can move the focus, so it is cleared again before the answer lands.
    SessionStage::view(*session).setFocusID(std::nullopt);
    answer();
    ASSERT_TRUE(session->notice());
    EXPECT_TRUE(session->notice()->text.startsWith(u"New card ready: “"));
    EXPECT_EQ(session->notice()->actionTitle, "Show");

    SessionStage::view(*session).setFocusID(std::nullopt);
    SessionStage::view(*session).setSelection({});
    session->choose(dealt[1].doors[0].id, dealt[1].id, false, false);
    const QUuid second = session->dealing().pending().first().id;
    SessionStage::view(*session).setFocusID(dealt[2].id);
    SessionStage::view(*session).setCamera(Camera { 50000, 50000, 1 });
    answer();
    // Unseen cards are kept in landing order, and the notice counts them.
    EXPECT_EQ(session->view().unseenResponses(), (QList<QUuid> { first, second }));
    EXPECT_EQ(session->notice()->text, "2 new cards are ready");

    // Each press of the notice's action shows the oldest unseen card and shortens the count.
    session->notice()->action();
    EXPECT_EQ(session->view().focusID(), first) << "the older card is shown first";
    EXPECT_EQ(session->notice()->text, "1 more new card");
    session->notice()->action();
    EXPECT_EQ(session->view().focusID(), second);
    EXPECT_TRUE(session->view().unseenResponses().isEmpty());
}

} // namespace
} // namespace qh::sessiontest
