/*
 * Drives DealingController directly, with no session, through a DealingSeams fake that keeps a
 * one-card deck. The fake records the deals it is asked to track, the sources it is asked to deal
 * from and the motions it runs. Slots are appended by hand and then failed, retried, cancelled or
 * dismissed, and the checks read the controller's pending state, its tasks and these records.
 * Tracked jobs are never run, so each test sees only what the controller asks for.
 */
#include "Dealing/Dealer.h"
#include "Model/Project.h"
#include "Session/DealingController.h"
#include "Session/DealingSeams.h"
#include "support/ManualClock.h"

#include <gtest/gtest.h>

namespace qh {
namespace {

// The deck as the controller sees it: one starting card; it records the deals it is
// asked to track instead of running them.
class RecordingSeams final : public DealingSeams {
public:
    // The deck holds just a root card with branch -1 and a 380 by 220 size.
    RecordingSeams()
    {
        Card root;
        root.id = QUuid::createUuid();
        root.origin = CardOrigin::Root;
        root.title = QStringLiteral("A garden for the roof");
        root.branch = -1;
        root.width = 380;
        root.height = 220;
        deck.cards.insert(root.id, root);
    }

    // Records the motion's response and applies the change at once instead of animating it.
    void runAnimated(const Motion& motion, const std::function<void()>& change) override
    {
        motions.append(motion.response);
        change();
    }
    const Project& dealtDeck() const override { return deck; }
    bool dealingDiscarded() const override { return false; }
    // Takes the dealt deck as the new deck and ignores the name.
    void commitDealt(Project after, const std::optional<QString>&) override { deck = std::move(after); }
    QString provisionalDeckName(const QString& thought) const override { return thought; }
    // nullopt means the model is ready; setting an error makes retries stop before dealing.
    std::optional<AIError> readinessError() const override { return readiness; }
    void reactToError(const AIError&, bool) override { }
    void openModelSettings() override { }
    DealingSettings dealingSettings() const override { return {}; }
    Dealer makeDealer(bool) const override { return Dealer(nullptr, DealerProfile {}); }
    DealerProfile profile() const override { return {}; }
    // Records the task id and its slots but never runs the job.
    void trackDeal(const QUuid& taskID, const QList<QUuid>& slotIDs, Job) override
    {
        tracked.append({ taskID, slotIDs });
    }
    PartialTextCallback previewsFor(const QList<QUuid>&) override { return {}; }
    void measureDealt(Card&, bool) override { }
    qint64 nextRootBranch() const override { return 0; }
    std::optional<double> doorAnchor(const Card&, const QUuid&) const override { return std::nullopt; }
    // Records each source asked to be dealt again.
    void dealFromSource(const QUuid& sourceID) override { sources.append(sourceID); }
    void showDealt(const QList<QRectF>&) override { }
    void focusWalked(const QUuid&) override { }
    void revealWalked(const QUuid&) override { }
    void clearFreshLater(const QList<QUuid>&) override { }
    void explored(const Card&, const Card&, bool) override { }

    Project deck;
    std::optional<AIError> readiness;
    // The deals tracked: the task's id and the slots it fills.
    QList<std::pair<QUuid, QList<QUuid>>> tracked;
    QList<QUuid> sources;
    QList<double> motions;
};

// Gives each slot a fresh id and a 300 by 236 rectangle at x, so slots placed 400 apart never
// overlap.
PendingSlot slotFor(PendingSlot::Kind kind, double x = 0)
{
    PendingSlot slot;
    slot.id = QUuid::createUuid();
    slot.kind = kind;
    slot.rect = QRectF(x, 0, 300, 236);
    return slot;
}

class DealingControllerTest : public ::testing::Test {
protected:
    RecordingSeams seams;
    Motion motion;
    ManualClock clock;
    int tidies = 0;
    // Declared last so seams, motion and clock are already built when the controller is
    // constructed; the tidy callback only counts calls.
    DealingController dealing { seams, motion, clock, [this] { ++tidies; } };
};

// Without a session: each kind of failed slot, tried again, asks the deck for its own deal.
TEST_F(DealingControllerTest, AFailedSlotTriedAgainAsksForItsOwnKindOfDeal)
{
    const QUuid source = QUuid::createUuid();
    const PendingSlot opening = slotFor(PendingSlot::Deal { 0 });
    const PendingSlot door = slotFor(PendingSlot::Door { QUuid::createUuid(), QUuid::createUuid() }, 400);
    const PendingSlot first = slotFor(PendingSlot::FromSource { source, 0 }, 800);
    const PendingSlot second = slotFor(PendingSlot::FromSource { source, 1 }, 1200);
    for (const PendingSlot& slot : { opening, door, first, second })
        dealing.appendSlot(slot);
    // With four slots laid out, asking with the door's id yields three rectangles.
    EXPECT_EQ(dealing.pendingRects(door.id).size(), 3);
    // The opening slot is left unfailed; it is still retried below.
    dealing.fail({ door.id, first.id, second.id }, AIError::timeout());

    // Retrying a door slot tracks a task under the slot's own id that fills only that slot.
    dealing.retry(door.id);
    ASSERT_EQ(seams.tracked.size(), 1);
    EXPECT_EQ(seams.tracked.first().first, door.id) << "the door's slot is asked for again";
    EXPECT_EQ(seams.tracked.first().second, QList<QUuid> { door.id });
    const auto doorNow = std::find_if(dealing.state().pending().begin(), dealing.state().pending().end(),
        [&](const PendingSlot& slot) { return slot.id == door.id; });
    ASSERT_NE(doorNow, dealing.state().pending().end());
    EXPECT_FALSE(doorNow->error) << "asked again without its error";
    // A FromSource retry goes to dealFromSource and removes both slots of that source, taking
    // pending from four to two.
    dealing.retry(first.id);
    EXPECT_EQ(seams.sources, QList<QUuid> { source });
    EXPECT_EQ(dealing.state().pending().size(), 2) << "the source's slots go, to be dealt again";
    // Retrying the opening slot tracks a fresh deal of three slots.
    dealing.retry(opening.id);
    ASSERT_EQ(seams.tracked.size(), 2);
    EXPECT_EQ(seams.tracked.last().second.size(), 3) << "the opening hand is dealt afresh";

    // No model: the slot shows why and the key is asked for; nothing is dealt.
    seams.readiness = AIError::missingKey();
    // With a missing key the controller flags needsKey and tracks nothing new.
    dealing.retry(door.id);
    EXPECT_TRUE(dealing.state().needsKey());
    EXPECT_EQ(seams.tracked.size(), 2);
}

// cancelDeal cancels the hand's task and removes both its slots, but leaves the door slot and the
// latest door slot alone. dismissSlot then removes that slot, clears the latest door slot and
// leaves no tasks or tracked slots.
TEST_F(DealingControllerTest, CancellingASlotStopsItsTaskAndTakesOffEverySlotItFills)
{
    const PendingSlot a = slotFor(PendingSlot::Deal { 0 });
    const PendingSlot b = slotFor(PendingSlot::Deal { 1 }, 400);
    const PendingSlot other = slotFor(PendingSlot::Door { QUuid::createUuid(), QUuid::createUuid() }, 800);
    for (const PendingSlot& slot : { a, b, other })
        dealing.appendSlot(slot);
    // The handle keeps the token, so cancellation can be checked after the controller drops the
    // task.
    const DealingTasks::Handle hand = dealing.tasks().track(QUuid::createUuid(), { a.id, b.id });
    dealing.tasks().track(other.id, { other.id });
    dealing.setLatestDoorSlot(other.id);

    dealing.cancelDeal();
    EXPECT_TRUE(hand.token.isCancelled());
    ASSERT_EQ(dealing.state().pending().size(), 1);
    EXPECT_EQ(dealing.state().pending().first().id, other.id);
    EXPECT_EQ(dealing.latestDoorSlot(), other.id);

    dealing.dismissSlot(other.id);
    EXPECT_TRUE(dealing.state().pending().isEmpty());
    EXPECT_FALSE(dealing.latestDoorSlot());
    EXPECT_EQ(dealing.tasks().taskCount(), 0);
    EXPECT_EQ(dealing.tasks().slotCount(), 0);
}

} // namespace
} // namespace qh
