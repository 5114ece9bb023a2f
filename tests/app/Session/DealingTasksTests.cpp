/*
 * Checks DealingTasks on its own: it maps task ids to cancellation handles and slots to the task
 * they wait for. Finishing a handle must remove only what that handle still owns, since ids and
 * slots can be claimed again by newer tracks. The session-level readiness tests then check how
 * reactToError treats each error kind, when modelBecameReady deals, what a door walk does with no
 * model, and how a door slot resolves its deep and web flags from arguments and settings.
 */
#include "DealingTestSupport.h"
#include "app/Session/SessionStage.h"

#include "Session/DealingTasks.h"

namespace qh::sessiontest {
namespace {

TEST(DealingTasksTest, FinishingATaskForgetsOnlyItsOwnHandleAndItsOwnSlots)
{
    DealingTasks tasks;
    const QUuid a = QUuid::createUuid();
    const QUuid b = QUuid::createUuid();
    const QUuid slot = QUuid::createUuid();
    const QUuid other = QUuid::createUuid();
    // track returns a handle holding a cancellation token; tracking b with the same slot moves
    // that slot to b.
    const DealingTasks::Handle first = tasks.track(a, { slot, other });
    tasks.track(b, { slot }); // the slot now waits for b
    // Finishing a's handle removes a and the slots still waiting on a, but not the slot b claimed.
    tasks.finish(first);
    EXPECT_FALSE(tasks.isRunning(a));
    EXPECT_EQ(tasks.taskFor(slot), b);
    // A slot with no task maps to its own id.
    EXPECT_EQ(tasks.taskFor(other), other) << "a's own slot went with it";

    const DealingTasks::Handle empty = tasks.track(a, {});
    EXPECT_TRUE(tasks.isRunning(a)) << "a task without slots is tracked too";
    // Tracking a again replaces the handle just made, so finishing the older handle must leave the
    // newer one running.
    const DealingTasks::Handle again = tasks.track(a, {}); // the id taken again
    tasks.finish(empty);
    EXPECT_TRUE(tasks.isRunning(a)) << "the newer task under the id stays";
    // cancelAll cancels only handles still tracked and then empties both tables.
    tasks.cancelAll();
    EXPECT_TRUE(again.token.isCancelled());
    EXPECT_FALSE(empty.token.isCancelled()) << "the replaced handle was no longer tracked";
    EXPECT_EQ(tasks.taskCount(), 0);
    EXPECT_EQ(tasks.slotCount(), 0);
}

using DealingReadinessTest = DealingTest;

TEST_F(DealingReadinessTest, ErrorsThatStopAnActionAreHandledByKind)
{
    // A missing key always sets needsKey with no notice; invalid key and unavailable model get a
    // notice only when not explained in place; cancelled and server errors do neither.
    const struct {
        const char* name;
        AIError error;
        bool explainedInPlace;
        bool needsKey;
        QString notice;
    } cases[] = {
        { "missing key", AIError::missingKey(), false, true, "" },
        { "missing key explained", AIError::missingKey(), true, true, "" },
        { "invalid key", AIError::invalidKey(), false, false,
            AIError::invalidKey().headline() + ". " + AIError::invalidKey().detail() },
        { "invalid key explained", AIError::invalidKey(), true, false, "" },
        { "model unavailable", AIError::modelUnavailable("m"), false, false,
            AIError::modelUnavailable("m").headline() + ". " + AIError::modelUnavailable("m").detail() },
        { "cancelled", AIError::cancelled(), false, false, "" },
        { "server", AIError::server("down"), false, false, "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        openEmpty();
        // Cleared so each case sees only the settings pages its own notice opens.
        host.openedSettings.clear();
        session->reactToError(c.error, c.explainedInPlace);
        EXPECT_EQ(session->dealing().needsKey(), c.needsKey);
        EXPECT_EQ(session->notice() ? session->notice()->text : QString(), c.notice);
        if (session->notice()) {
            EXPECT_EQ(session->notice()->actionTitle, "Settings");
            // The notice's action must open the Model settings page.
            session->notice()->action();
            EXPECT_EQ(
                host.openedSettings, QList<SessionHost::SettingsPage> { SessionHost::SettingsPage::Model });
        }
    }
    // Pins the exact wording the invalid-key notice is built from.
    EXPECT_EQ(AIError::invalidKey().headline() + ". " + AIError::invalidKey().detail(),
        "That key didn't work. Check the key in Settings → Model.");
}

TEST_F(DealingReadinessTest, AModelBecomingReadyDealsOnlyAStartingThoughtNeverDealt)
{
    openEmpty();
    // On an empty project a ready model only leaves the flag clear.
    session->modelBecameReady();
    EXPECT_FALSE(session->dealing().needsKey());
    host.settings.configured = false;
    // With no model, the opening deal is refused and needsKey is set on a root with no children.
    dealHand();
    host.settings.configured = true;
    session->modelBecameReady();
    EXPECT_EQ(session->dealing().pending().size(), 3) << "needsKey was set: the hand is dealt";
    answer();
    // The flag is forced on after the hand landed, so the root already has children.
    SessionStage::dealing(*session).setNeedsKey(true);
    session->modelBecameReady();
    EXPECT_FALSE(session->dealing().needsKey());
    EXPECT_TRUE(session->dealing().pending().isEmpty()) << "a root with children only clears the flag";
}

TEST_F(DealingReadinessTest, AWalkedDoorWithoutAModelPlacesNoSlotAndOpensTheModelSettings)
{
    openEmpty();
    dealHand();
    const Card card = hand().first();
    host.settings.configured = false;
    session->choose(card.doors[0].id, card.id, false, false);
    EXPECT_TRUE(session->dealing().pending().isEmpty());
    EXPECT_TRUE(session->dealing().needsKey());
    // Without a model no slot is placed, focus stays on the chosen card and the Model settings
    // open.
    EXPECT_EQ(session->view().focusID(), card.id);
    EXPECT_EQ(host.openedSettings, QList<SessionHost::SettingsPage> { SessionHost::SettingsPage::Model });
}

TEST_F(DealingReadinessTest, ADoorSlotTakesDeepAndWebFromTheArgumentsAndTheSettings)
{
    // Deep comes from the argument or deepByDefault; web needs webAvailable and then either the
    // argument or webAlways.
    const struct {
        const char* name;
        bool deep, web, deepByDefault, webAvailable, webAlways;
        bool slotDeep, slotWeb;
    } cases[] = {
        { "plain", false, false, false, false, false, false, false },
        { "deep by default", false, false, true, false, false, true, false },
        { "web unavailable", false, true, false, false, false, false, false },
        { "web asked", false, true, false, true, false, false, true },
        { "web always", false, false, false, true, true, false, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        openEmpty();
        dealHand();
        host.settings.deepByDefault = c.deepByDefault;
        host.settings.webAvailable = c.webAvailable;
        host.settings.webAlways = c.webAlways;
        const Card card = hand().first();
        session->choose(card.doors[0].id, card.id, c.deep, c.web);
        ASSERT_EQ(session->dealing().pending().size(), 1);
        EXPECT_EQ(session->dealing().pending().first().deep, c.slotDeep);
        EXPECT_EQ(session->dealing().pending().first().web, c.slotWeb);
        // Settings go back to defaults, since host outlives each case's reopened session.
        host.settings = DealingSettings {};
    }
}

} // namespace
} // namespace qh::sessiontest
