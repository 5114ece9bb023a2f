/*
 * Checks Exchange::removingBuildAuthority, which strips a deck of folders, sessions, workspace,
 * open permissions, proposals and active goals, so imported builds cannot act. The sample deck
 * from ExchangeFixtures has card 4 with a build still going and nested attempts, card 6 with an
 * ask carrying a proposal, a goal and a waypoint. Records, notes, changes and given answers must
 * survive, and a second pass must change nothing.
 */
#include "ExchangeFixtures.h"
#include "Store/Exchange.h"
#include "Store/ExchangeSteps.h"

#include <gtest/gtest.h>

namespace qh {
namespace {

using namespace ExchangeFixtures;

// The answer put on an unanswered permission or proposal.
const QString importedAnswer = QStringLiteral("Imported history; no active permission or proposal.");

// Recurses through attempts so nested runs at any depth are checked.
void expectNoFolderOrSession(const BuildRun& run)
{
    EXPECT_EQ(run.folder, QString());
    EXPECT_FALSE(run.sessionID || run.resumedFrom || run.preview || run.before || run.after);
    if (run.attempts) {
        for (const BuildAttempt& attempt : *run.attempts)
            expectNoFolderOrSession(attempt.run());
    }
}

TEST(RemovingBuildAuthority, RunsKeepTheirRecordButNoFolderSessionOrLife)
{
    const Project source = sampleDeck();
    // Taken a second before the call, leaving margin for the end time stamped during it.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    const Project result = Exchange::removingBuildAuthority(source);

    const BuildRun& run = *result.cards.find(testId(4))->build;
    expectNoFolderOrSession(run);
    EXPECT_EQ(run.status, BuildRun::Status::Stopped);
    EXPECT_GE(*run.endedAt, before) << "a run that was going ends at the time of reading";
    // The variant loses its base but keeps its group.
    EXPECT_EQ(run.variant->base, QString());
    EXPECT_EQ(run.variant->group, testId(320));
    EXPECT_EQ(run.notes, source.cards.find(testId(4))->build->notes);
    EXPECT_EQ(run.changes, source.cards.find(testId(4))->build->changes);
    EXPECT_EQ(run.contextReceipt, source.cards.find(testId(4))->build->contextReceipt);

    // Nested attempts keep their status, end time and id.
    const BuildRun& failed = run.attempts->at(0).run();
    EXPECT_EQ(failed.status, BuildRun::Status::Failed);
    EXPECT_EQ(failed.endedAt, at(41));
    EXPECT_EQ(failed.attempts->at(0).run().status, BuildRun::Status::Stopped);
    EXPECT_EQ(run.attempts->at(0).id, testId(310));

    EXPECT_FALSE(result.workspace.has_value());
    // Agent and path settings stay; only the workspace goes.
    EXPECT_EQ(result.buildAgent, AgentKind::Codex);
    EXPECT_EQ(result.buildPaths, QStringLiteral("copy"));
}

TEST(RemovingBuildAuthority, ClosesPermissionsAndProposalsButNotPlainQuestions)
{
    // Every ask loses its proposal. An unanswered ask gets importedAnswer when it is a permission
    // or carries a proposal. An existing answer, even an empty one, stays, and a plain question
    // stays unanswered.
    const struct {
        const char* name;
        AgentAsk::Kind kind;
        std::optional<QString> answer;
        bool proposal;
        std::optional<QString> expectedAnswer;
    } cases[] = {
        { "open permission", AgentAsk::Kind::Permission, std::nullopt, false, importedAnswer },
        { "answered permission", AgentAsk::Kind::Permission, QStringLiteral("Allow"), true,
            QStringLiteral("Allow") },
        { "permission answered empty", AgentAsk::Kind::Permission, QString(), false, QString() },
        { "question with a proposal", AgentAsk::Kind::Question, std::nullopt, true, importedAnswer },
        { "plain question", AgentAsk::Kind::Question, std::nullopt, false, std::nullopt },
    };
    const CanvasProposal proposal = *sampleDeck().cards.find(testId(6))->asks->proposal;
    for (const auto& c : cases) {
        // Each case builds a one-card deck so no other card's asks interfere.
        Project deck = Project::create(testId(300), QStringLiteral("Asks"), at(0));
        Card card = ExchangeFixtures::card(1, 0, CardOrigin::Ai, QStringLiteral("Ask"));
        card.asks = AgentAsk::make(c.kind, testId(4), AgentKind::ClaudeCode, QStringLiteral("npm *"));
        card.asks->answer = c.answer;
        if (c.proposal)
            card.asks->proposal = proposal;
        deck.cards.insert(card.id, card);

        const AgentAsk ask = *Exchange::removingBuildAuthority(deck).cards.find(testId(1))->asks;
        EXPECT_EQ(ask.answer, c.expectedAnswer) << c.name;
        EXPECT_FALSE(ask.proposal.has_value()) << c.name;
        EXPECT_EQ(ask.rule, QStringLiteral("npm *")) << c.name;
        EXPECT_EQ(ask.runID, testId(4)) << c.name;
    }
}

TEST(RemovingBuildAuthority, GoalsStopOnlyWhenActive)
{
    // The deck goal and the waypoint's saved goal take every status in turn; only Running and
    // Waiting become Stopped.
    for (const HarnessGoal::Status status : HarnessGoal::allStatuses) {
        Project deck = sampleDeck();
        deck.goal->status = status;
        (*deck.waypoints)[0].state.goal->status = status;
        const Project result = Exchange::removingBuildAuthority(deck);
        const bool active = status == HarnessGoal::Status::Running || status == HarnessGoal::Status::Waiting;
        const HarnessGoal::Status expected = active ? HarnessGoal::Status::Stopped : status;
        EXPECT_EQ(result.goal->status, expected);
        EXPECT_EQ(result.waypoints->at(0).state.goal->status, expected);
    }
}

TEST(RemovingBuildAuthority, WaypointsLoseTheirFolderAndTheirCardsAreTreatedAlike)
{
    // Card 4 with its live build goes into the waypoint's saved cards, so the stripping must reach
    // them too.
    Project deck = sampleDeck();
    (*deck.waypoints)[0].state.cards.insert(testId(4), *deck.cards.find(testId(4)));
    const Project result = Exchange::removingBuildAuthority(deck);
    const WaypointState& state = result.waypoints->at(0).state;
    EXPECT_FALSE(state.workspaceSnapshotID || state.folder);
    expectNoFolderOrSession(*state.cards.find(testId(4))->build);
    EXPECT_EQ(state.links, deck.waypoints->at(0).state.links);
}

TEST(RemovingBuildAuthority, ASecondPassChangesNothing)
{
    const Project once = Exchange::removingBuildAuthority(sampleDeck());
    // Stripping is idempotent: its own output comes back equal.
    EXPECT_EQ(Exchange::removingBuildAuthority(once), once);
}

} // namespace
} // namespace qh
