#include "Session/DealingController.h"
#include "Session/DealingSeams.h"
#include "support/ManualClock.h"

#include <gtest/gtest.h>

namespace qh {
namespace {

// The deck as the controller sees it: it records what it is asked to deal again.
class RecordingSeams final : public DealingSeams {
public:
    void runAnimated(const Motion& motion, const std::function<void()>& change) override
    {
        motions.append(motion.response);
        change();
    }
    std::optional<AIError> readinessError() const override { return readiness; }
    void dealOpening() override { ++openings; }
    void exploreAgain(const PendingSlot& slot) override { explored.append(slot); }
    void dealFromSource(const QUuid& sourceID) override { sources.append(sourceID); }

    std::optional<AIError> readiness;
    int openings = 0;
    QList<PendingSlot> explored;
    QList<QUuid> sources;
    QList<double> motions;
};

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
    EXPECT_EQ(dealing.pendingRects(door.id).size(), 3);
    dealing.fail({ door.id, first.id, second.id }, AIError::timeout());

    dealing.retry(door.id);
    ASSERT_EQ(seams.explored.size(), 1);
    EXPECT_EQ(seams.explored.first().id, door.id);
    EXPECT_FALSE(seams.explored.first().error) << "asked again without its error";
    dealing.retry(first.id);
    EXPECT_EQ(seams.sources, QList<QUuid> { source });
    EXPECT_EQ(dealing.state().pending().size(), 2) << "the source's slots go, to be dealt again";
    dealing.retry(opening.id);
    EXPECT_EQ(seams.openings, 1);

    // No model: the slot shows why and the key is asked for; nothing is dealt.
    seams.readiness = AIError::missingKey();
    dealing.retry(door.id);
    EXPECT_TRUE(dealing.state().needsKey());
    EXPECT_EQ(seams.explored.size(), 1);
}

TEST_F(DealingControllerTest, CancellingASlotStopsItsTaskAndTakesOffEverySlotItFills)
{
    const PendingSlot a = slotFor(PendingSlot::Deal { 0 });
    const PendingSlot b = slotFor(PendingSlot::Deal { 1 }, 400);
    const PendingSlot other = slotFor(PendingSlot::Door { QUuid::createUuid(), QUuid::createUuid() }, 800);
    for (const PendingSlot& slot : { a, b, other })
        dealing.appendSlot(slot);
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
