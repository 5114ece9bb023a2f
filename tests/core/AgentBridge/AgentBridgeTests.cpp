/*
 * Tests the agent bridge on its own, with a manual clock so that time limits pass only when a test
 * advances it. Each test registers runs and opens waits, each keyed by an ask ID under a run's
 * card. It then checks how each wait ends: by an answer, by the time limit, by the run's end, by
 * registering the card again, or by a claim and a give-back. The fixture collects every lapsed ask
 * ID through the lapse callback. Its call helper expects the tool to answer before perform
 * returns.
 */
#include "AgentBridge/AgentBridge.h"

#include "support/ManualClock.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

namespace qh {
namespace {

using namespace std::chrono_literals;

class AgentBridgeTests : public ::testing::Test {
protected:
    AgentBridgeTests()
    {
        // Records each lapsed ask ID in order; one test swaps this callback so that lapses and
        // answers land in one shared list.
        bridge.setLapse([this](const QUuid& askCardID) { lapsed.append(askCardID); });
    }

    // Every run made here shares the fixture's project and folder, and gets a fresh card ID unless
    // one is given, so two runs never share a card by default.
    AgentBridge::Run run(const QUuid& cardID = QUuid::createUuid()) const
    {
        return { cardID, projectID, QStringLiteral("/tmp/work"), AgentKind::ClaudeCode, BuildAccess::Edit };
    }

    // The result of one call, answered at once.
    AgentToolResult call(AgentTool tool, const AgentBridge::Run& caller)
    {
        // If perform defers its answer, result stays empty: EXPECT_TRUE fails and a default result
        // is returned so that the test can go on.
        std::optional<AgentToolResult> result;
        bridge.perform(tool, {}, caller, [&](const AgentToolResult& answer) { result = answer; });
        EXPECT_TRUE(result);
        return result.value_or(AgentToolResult());
    }

    // The clock is declared before the bridge because the bridge is built from it, and members
    // initialize in declaration order.
    ManualClock clock;
    AgentBridge bridge { clock };
    QUuid projectID = QUuid::createUuid();
    QList<QUuid> lapsed;
};

TEST_F(AgentBridgeTests, AddressesWaitForTheListenerAndAreFreshForEveryRegistration)
{
    const AgentBridge::Run first = run();
    EXPECT_FALSE(bridge.registerRun(first)); // starts the listener for the next try
    const std::optional<QUrl> address = bridge.registerRun(first);
    ASSERT_TRUE(address);
    // The address is loopback only, carries the listener's own port, and ends in a token of
    // exactly 48 lowercase hex characters.
    const QRegularExpression shape(QStringLiteral("^http://127\\.0\\.0\\.1:(\\d+)/mcp/([0-9a-f]{48})$"));
    const auto match = shape.match(address->toString());
    ASSERT_TRUE(match.hasMatch()) << qPrintable(address->toString());
    EXPECT_EQ(match.captured(1).toUShort(), *bridge.endpoint().port());

    // Registering the same run again mints a new token, so a second address never equals the
    // first.
    const std::optional<QUrl> again = bridge.registerRun(first);
    ASSERT_TRUE(again);
    EXPECT_NE(*again, *address);
    EXPECT_NE(AgentBridge::makeToken(), AgentBridge::makeToken());
}

TEST_F(AgentBridgeTests, AWaitEndsOnceWithTheTrimmedAnswer)
{
    bridge.prepare();
    const AgentBridge::Run asking = run();
    ASSERT_TRUE(bridge.registerRun(asking));
    const QUuid ask = QUuid::createUuid();
    QList<std::optional<QString>> answers;
    bridge.wait(ask, asking.cardID, [&](const std::optional<QString>& answer) { answers.append(answer); });
    EXPECT_TRUE(bridge.isWaiting(ask));

    // Only the first resolve counts, trimmed from " \n Blue\t\n" to "Blue". The later resolves and
    // the passing limit find no wait and add nothing.
    bridge.resolve(ask, QStringLiteral(" \n Blue\t\n"));
    bridge.resolve(ask, QStringLiteral("Red"));
    bridge.resolve(ask, std::nullopt);
    clock.advance(AgentBridge::answerLimit);
    EXPECT_EQ(answers, QList<std::optional<QString>> { QStringLiteral("Blue") });
    EXPECT_FALSE(bridge.isWaiting(ask));
    EXPECT_TRUE(lapsed.isEmpty());

    // A blank answer is an answer: empty text, and the card is not lapsed.
    const QUuid blank = QUuid::createUuid();
    bridge.wait(blank, asking.cardID, [&](const std::optional<QString>& answer) { answers.append(answer); });
    bridge.resolve(blank, QStringLiteral("  \n"));
    EXPECT_EQ(answers.last(), QString());
    EXPECT_TRUE(lapsed.isEmpty());
}

TEST_F(AgentBridgeTests, AWaitWithoutAnAnswerLapsesItsCardFirst)
{
    bridge.prepare();
    const AgentBridge::Run asking = run();
    const AgentBridge::Run other = run();
    ASSERT_TRUE(bridge.registerRun(asking) && bridge.registerRun(other));
    QStringList events;
    // Lapse and answer share one list here so that their order can be checked: the card lapses
    // before the call gets no answer.
    bridge.setLapse([&](const QUuid&) { events.append(QStringLiteral("lapsed")); });
    const auto record = [&](const char* name) {
        return [&events, name](const std::optional<QString>& answer) {
            events.append(QLatin1StringView(name)
                + (answer ? QStringLiteral(": ") + *answer : QStringLiteral(": none")));
        };
    };

    // The time limit.
    const QUuid timed = QUuid::createUuid();
    bridge.wait(timed, asking.cardID, record("timed"));
    // One second short of the limit the wait still holds; the last second ends it.
    clock.advance(AgentBridge::answerLimit - 1s);
    EXPECT_TRUE(bridge.isWaiting(timed));
    clock.advance(1s);
    EXPECT_FALSE(bridge.isWaiting(timed));
    EXPECT_EQ(events, (QStringList { "lapsed", "timed: none" }));

    // The run's end takes its own waits only.
    events.clear();
    const QUuid mine = QUuid::createUuid();
    const QUuid theirs = QUuid::createUuid();
    bridge.wait(mine, asking.cardID, record("mine"));
    bridge.wait(theirs, other.cardID, record("theirs"));
    // Only asking's wait ends here. Theirs keeps its timer, which the next full limit fires, and
    // pendingCount of 0 shows no timer is left behind.
    bridge.unregisterRun(asking.cardID);
    EXPECT_EQ(events, (QStringList { "lapsed", "mine: none" }));
    EXPECT_TRUE(bridge.isWaiting(theirs));
    clock.advance(AgentBridge::answerLimit);
    EXPECT_EQ(events.last(), QStringLiteral("theirs: none"));
    EXPECT_EQ(clock.pendingCount(), 0);

    // Registering a card again ends its waits too.
    events.clear();
    const QUuid replaced = QUuid::createUuid();
    bridge.wait(replaced, other.cardID, record("replaced"));
    // Registering other again while it has a wait ends that wait as the run's end would.
    ASSERT_TRUE(bridge.registerRun(other));
    EXPECT_EQ(events, (QStringList { "lapsed", "replaced: none" }));

    // Ending a card with nothing registered changes nothing.
    events.clear();
    bridge.unregisterRun(QUuid::createUuid());
    EXPECT_TRUE(events.isEmpty());
}

// An answer that must be saved first holds the wait: neither the limit nor the run's end
// ends it meanwhile, and given back it waits again while the run lasts, else lapses.
TEST_F(AgentBridgeTests, AClaimedWaitOutlastsItsLimitAndTheRunsEndUntilGivenBack)
{
    bridge.prepare();
    const AgentBridge::Run asking = run();
    ASSERT_TRUE(bridge.registerRun(asking));
    QList<std::optional<QString>> answers;
    const auto record = [&answers](const std::optional<QString>& answer) { answers.append(answer); };
    const QUuid ask = QUuid::createUuid();
    bridge.wait(ask, asking.cardID, record);

    // A claim takes the completion out of the wait, so exactly one holder can finish the call; a
    // second claim gets nothing.
    std::optional<AgentBridge::Completion> held = bridge.claim(ask);
    ASSERT_TRUE(held);
    EXPECT_FALSE(bridge.claim(ask)) << "claimed once";
    clock.advance(AgentBridge::answerLimit);
    EXPECT_TRUE(answers.isEmpty());
    EXPECT_TRUE(lapsed.isEmpty());

    // The save failed: it waits again, with a whole limit.
    bridge.giveBack(ask, asking.cardID, std::move(*held));
    EXPECT_TRUE(bridge.isWaiting(ask));
    clock.advance(AgentBridge::answerLimit);
    EXPECT_EQ(answers, QList<std::optional<QString>> { std::nullopt });
    EXPECT_EQ(lapsed, QList<QUuid> { ask });

    // Given back after its run ended, the call ends at once without an answer.
    const QUuid late = QUuid::createUuid();
    bridge.wait(late, asking.cardID, record);
    held = bridge.claim(late);
    bridge.unregisterRun(asking.cardID);
    EXPECT_EQ(answers.size(), 1);
    // The run ended while the wait was claimed, so giving it back answers none at once and lapses
    // the card, taking answers from 1 to 2.
    bridge.giveBack(late, asking.cardID, std::move(*held));
    EXPECT_EQ(answers.size(), 2);
    EXPECT_FALSE(bridge.isWaiting(late));
    EXPECT_EQ(lapsed.last(), late);
}

TEST_F(AgentBridgeTests, CallsReachTheirToolWhileTheRunIsRegistered)
{
    bridge.prepare();
    const AgentBridge::Run caller = run();
    ASSERT_TRUE(bridge.registerRun(caller));
    std::optional<AgentBridge::Run> seen;
    // The handler receives the calling run, which seen captures to compare with caller.
    bridge.setHandler(AgentTool::ReadGoal,
        [&](const QJsonObject&, const AgentBridge::Run& given, AgentToolServer::Answer answer) {
            seen = given;
            answer(AgentToolResult::text(QStringLiteral("goal")));
        });
    EXPECT_EQ(call(AgentTool::ReadGoal, caller), AgentToolResult::text(QStringLiteral("goal")));
    EXPECT_EQ(seen, caller);
    // With empty arguments and no deck, LookAtPage and ShowPage still answer at once, each with
    // its own error.
    EXPECT_EQ(call(AgentTool::LookAtPage, caller),
        AgentToolResult::error(QStringLiteral("There's no index.html in the working folder yet.")));
    EXPECT_EQ(
        call(AgentTool::ShowPage, caller), AgentToolResult::error(QStringLiteral("Say which page to show.")));

    // Once the run is unregistered, even a tool that has a handler refuses the call.
    bridge.unregisterRun(caller.cardID);
    EXPECT_EQ(
        call(AgentTool::ReadGoal, caller), AgentToolResult::error(QStringLiteral("This run has ended.")));
}

} // namespace
} // namespace qh
