/*
 * Tests how AgentAnswers settles an agent's ask card against an AgentBridge wait. The tests run on
 * a ManualClock, so the bridge's time limit passes only when the test advances it. Each case
 * builds a deck with a build card and an ask card under it and opens a session on it. It then sets
 * the bridge's lapse callback to AgentAnswers::lapse and starts a wait whose result goes into
 * received. Answers pass through AgentAnswers::answer, which ends the wait and rewrites the ask
 * card. Follow-up runs for late answers are captured by the callback given to the AgentAnswers
 * member.
 */
#include "AgentBridge/AgentBridge.h"
#include "BuildSide/AgentAnswers.h"

#include "app/Session/SessionTestSupport.h"

namespace qh {
namespace {

using sessiontest::FakeHost;

// A deck with a build card and the question its agent asked under it.
struct AskedDeck {
    Project deck;
    QUuid runID;
    QUuid askID;
};

AskedDeck askedDeck(AgentAsk::Kind kind, BuildRun::Status status)
{
    // Serials 10 and 11 go to the run and ask cards, and nextSerial 12 keeps new cards clear of
    // them.
    AskedDeck made { sessiontest::settledDeck("Deck"), {}, {} };
    Card run = sessiontest::settledCard("Build: the page", 10);
    run.origin = CardOrigin::Build;
    run.build = BuildRun::make(AgentKind::ClaudeCode, "/tmp/site", "Build the page", status,
        QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC), std::nullopt, std::nullopt, BuildAccess::Edit);
    Card ask = sessiontest::settledCard("Which colour?", 11);
    ask.parentID = run.id;
    // With the body emptied, the card's text comes only from how the ask ends.
    ask.body.clear();
    // A permission ask gets three doors and a question gets two, in the order the tests index
    // them.
    const QStringList labels = kind == AgentAsk::Kind::Permission
        ? QStringList { "Allow once", "Always allow here", "Don't allow" }
        : QStringList { "Blue", "Red" };
    for (const QString& label : labels)
        ask.doors.append(Door { QUuid::createUuid(), label, std::nullopt, false, std::nullopt });
    ask.asks = AgentAsk::make(kind, run.id, AgentKind::ClaudeCode);
    made.runID = run.id;
    made.askID = ask.id;
    made.deck.cards.insert(run.id, run);
    made.deck.cards.insert(ask.id, ask);
    made.deck.nextSerial = 12;
    return made;
}

// The session, the bridge's wait on the ask card and what reached the waiting call.
class AgentAnswersTest : public ::testing::Test {
protected:
    // Called again for each case, it replaces the session and starts a fresh wait on the same
    // bridge.
    void open(AgentAsk::Kind kind, BuildRun::Status status)
    {
        asked = askedDeck(kind, status);
        // An active run is live in the manager, or the session marks it stopped on opening.
        host.running.clear();
        if (status == BuildRun::Status::Running)
            host.running.append(RunningBuild { asked.runID, asked.deck.id, QStringLiteral("/tmp/site") });
        session = std::make_unique<ProjectSession>(asked.deck, host, clock, &host);
        // When the limit passes, the bridge calls this, and AgentAnswers marks the card lapsed in
        // the session.
        bridge.setLapse([this](const QUuid& askID) { AgentAnswers::lapse(*session, askID); });
        bridge.wait(asked.askID, asked.runID,
            [this](const std::optional<QString>& answer) { received.append(answer.value_or("<none>")); });
    }
    const Card& ask() const { return *session->project().cards.find(asked.askID); }

    FakeHost host;
    ManualClock clock;
    AgentBridge bridge { clock };
    std::unique_ptr<ProjectSession> session;
    AskedDeck asked;
    QStringList received;
    // A follow-up started on the run card is recorded as "label|instruction"; the callback also
    // requires no extra text.
    QStringList followUps; // label | instruction
    AgentAnswers answers { bridge,
        [this](ProjectSession&, const QUuid& cardID, const QString& label, const QString& instruction,
            const std::optional<QString>& extra) {
            EXPECT_EQ(cardID, asked.runID);
            EXPECT_FALSE(extra);
            followUps.append(label + u'|' + instruction);
        } };
};

// The answer, the time limit and the run's end, in every order: exactly one ends the wait.
TEST_F(AgentAnswersTest, TheAnswerTheLimitAndTheRunsEndRaceAndExactlyOneWins)
{
    // All six orders of Answer, the Limit (the clock moved 600 seconds) and the run's End.
    const QStringList orders { "ALE", "AEL", "LAE", "LEA", "EAL", "ELA" };
    for (const QString& order : orders) {
        SCOPED_TRACE(order.toStdString());
        received.clear();
        followUps.clear();
        // A finished run is not live, so an answer that comes too late starts a follow-up run.
        open(AgentAsk::Kind::Question, BuildRun::Status::Done);
        for (const QChar event : order) {
            if (event == u'A')
                answers.answer(*session, asked.askID, QStringLiteral("Blue"));
            else if (event == u'L')
                clock.advance(std::chrono::seconds(600));
            else
                bridge.unregisterRun(asked.runID);
        }
        const bool answerFirst = order.front() == u'A';
        EXPECT_EQ(received, QStringList { answerFirst ? "Blue" : "<none>" }) << "the call ends once";
        EXPECT_FALSE(bridge.isWaiting(asked.askID));
        EXPECT_EQ(ask().asks->answer, "Blue");
        EXPECT_FALSE(ask().asks->lapsed) << "a late answer takes the lapse back";
        EXPECT_TRUE(ask().doors.isEmpty());
        EXPECT_TRUE(ask().decided);
        EXPECT_EQ(ask().body,
            answerFirst ? "You answered: Blue." : "You answered: Blue. A new run takes it from here.");
        EXPECT_EQ(followUps,
            answerFirst ? QStringList {}
                        : QStringList { "Blue|About your question \u201CWhich colour?\u201D: Blue" });
        EXPECT_EQ(session->undoStack().undoText(), "Answer");
    }
}

TEST_F(AgentAnswersTest, ALapsedWaitIsMarkedOnceAndALateAnswerOfARunningRunOnlyRecordsIt)
{
    open(AgentAsk::Kind::Question, BuildRun::Status::Running);
    // 599 seconds leaves the wait open; the next second reaches the limit and lapses it.
    clock.advance(std::chrono::seconds(599));
    EXPECT_TRUE(bridge.isWaiting(asked.askID));
    EXPECT_TRUE(AgentAnswers::openAsk(session->project(), asked.runID));
    clock.advance(std::chrono::seconds(1));
    EXPECT_EQ(received, QStringList { "<none>" });
    EXPECT_EQ(ask().asks->lapsed, true);
    EXPECT_EQ(ask().body,
        "No answer came, so Claude Code chose for itself. Answer anyway and a new run takes it from here.");
    EXPECT_EQ(ask().doors.size(), 2) << "a question keeps its doors";
    // Once lapsed, the ask no longer counts as open for the run.
    EXPECT_FALSE(AgentAnswers::openAsk(session->project(), asked.runID));
    // The wait already ended at the limit, so the run's end adds nothing to received.
    bridge.unregisterRun(asked.runID);
    EXPECT_EQ(received.size(), 1);

    // Walking a door of the lapsed card answers it late; the run is still going, so no
    // follow-up starts.
    answers.answer(*session, asked.askID, ask().doors.at(1).label);
    EXPECT_EQ(ask().body, "You answered: Red. A new run takes it from here.");
    EXPECT_TRUE(followUps.isEmpty());
    answers.answer(*session, asked.askID, "Blue");
    EXPECT_EQ(ask().asks->answer, "Red") << "an answered card takes no second answer";
}

TEST_F(AgentAnswersTest, APermissionAnsweredInTimeIsWordedByItsDoorAndALapsedOneTakesNoAnswer)
{
    // The last answer matches none of the three doors, so it is worded as a refusal that quotes
    // the text.
    const struct {
        const char* answer;
        const char* body;
    } cases[] = {
        { "Allow once", "You allowed it once." },
        { "Always allow here", "You allowed it here from now on." },
        { "Don't allow", "You didn't allow it." },
        { "Only in the build folder", "You didn't allow it, and said: Only in the build folder" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        received.clear();
        open(AgentAsk::Kind::Permission, BuildRun::Status::Running);
        // A notice about this card goes up first, so the test can see the answer take it away.
        session->notify(QStringLiteral("Claude Code wants to: \u201CWhich colour?\u201D"));
        answers.answer(*session, asked.askID, QString::fromUtf8(c.answer));
        EXPECT_EQ(received, QStringList { QString::fromUtf8(c.answer) });
        EXPECT_EQ(ask().body, QString::fromUtf8(c.body));
        EXPECT_FALSE(ask().decided) << "only a question becomes decided";
        EXPECT_FALSE(session->notice()) << "the notice of this card goes with its answer";
    }

    received.clear();
    open(AgentAsk::Kind::Permission, BuildRun::Status::Done);
    // Past the limit, a permission of a finished run loses its doors.
    clock.advance(std::chrono::seconds(600));
    // A notice about something else, to show that only the ask's own notice is removed.
    session->notify(QStringLiteral("Something else"));
    EXPECT_EQ(ask().body, "No answer came, so it went on without it.");
    EXPECT_TRUE(ask().doors.isEmpty());
    answers.answer(*session, asked.askID, "Allow once");
    EXPECT_FALSE(ask().asks->answer) << "a late answer to a permission is ignored";
    EXPECT_TRUE(followUps.isEmpty());
    EXPECT_EQ(session->notice()->text, "Something else") << "an unrelated notice stays";
}

} // namespace
} // namespace qh
