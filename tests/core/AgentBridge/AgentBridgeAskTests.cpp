/*
 * Tests how AgentBridge turns a run's ask-person and permission tools into ask cards, and how it
 * answers the waiting tool call when the card is resolved, when the ManualClock passes the answer
 * limit, or when the run is unregistered. It also tests the tools that read the deck. The fixture
 * deals a three-card deck named "Shore" whose card 1 carries a running Claude Code build with edit
 * access. It makes that deck the open one in a BridgeDeckDouble and registers a run for card 1.
 * BridgeDeckDouble records the notices, opened cards, saved rules and attention requests that the
 * bridge produces. Each tool goes through `call`, whose reply slot stays empty until the bridge
 * answers, so a test can resolve a card or advance the clock and then look again.
 */
#include "AgentBridge/AgentBridge.h"

#include "AgentTools/PermissionRequest.h"
#include "Support/ManualClock.h"

#include "core/AgentBridge/BridgeDeckDouble.h"
#include "core/TestDecks.h"

#include <gtest/gtest.h>

#include <QJsonArray>

namespace qh {
namespace {

using test::BridgeDeckDouble;

// Numbers each word, for example "word0 word1 word2", so that a cut after a given count can be
// told apart from any other cut.
QString words(int count, const QString& word = QStringLiteral("word"))
{
    QStringList list;
    for (int i = 0; i < count; ++i)
        list.append(word + QString::number(i));
    return list.join(u' ');
}

class AgentBridgeAskTests : public ::testing::Test {
protected:
    AgentBridgeAskTests()
    {
        // Cards 0, 1 and 2 take up the first serials, so the first ask card dealt later is
        // expected to get serial 3.
        Project deck = test::deckOf({ test::cardAt(0), test::cardAt(1, 0), test::cardAt(2, 0) });
        deck.name = QStringLiteral("Shore");
        deck.cards.update(test::testId(1), [](Card& build) {
            build.build = BuildRun::make(AgentKind::ClaudeCode, QStringLiteral("/tmp/work"),
                QStringLiteral("Make it"), BuildRun::Status::Running, test::testTime(), std::nullopt,
                std::nullopt, BuildAccess::Edit);
        });
        // Making this deck the open one sends asks to the live deck; other tests point openID
        // elsewhere to get the stored-deck path.
        decks.decks.insert(deck.id, deck);
        decks.openID = deck.id;
        run = { test::testId(1), deck.id, QStringLiteral("/tmp/work"), AgentKind::ClaudeCode,
            BuildAccess::Edit };
        bridge.prepare();
        EXPECT_TRUE(bridge.registerRun(run));
    }

    Project deck() const { return decks.decks.value(run.projectID); }
    // The ask cards under the run's card, oldest first.
    QList<Card> askCards() const
    {
        QList<Card> asks;
        for (const Card& card : deck().sortedCards())
            if (card.asks)
                asks.append(card);
        return asks;
    }

    // Calls a tool; the result, once it came.
    std::shared_ptr<std::optional<AgentToolResult>> call(AgentTool tool, const QJsonObject& arguments)
    {
        auto result = std::make_shared<std::optional<AgentToolResult>>();
        bridge.perform(tool, arguments, run, [result](const AgentToolResult& answer) { *result = answer; });
        return result;
    }

    ManualClock clock;
    BridgeDeckDouble decks;
    // The same double is passed for both deck parameters, so one object sees every save, notice
    // and open request.
    AgentBridge bridge { clock, &decks, &decks };
    AgentBridge::Run run;
};

// Twelve words are sent as a choice but the door shows eight, the sixty-word question becomes a
// forty-word title, and the notice quotes twelve. Of the eight choices, the blank one and the
// number 7 are dropped, and only the first four that remain become doors, so Blue and Black get
// none. The answer "Blue" is still taken: it is trimmed and passed back even though it matches no
// door.
TEST_F(AgentBridgeAskTests, AQuestionBecomesAnAskCardAndItsAnswerTheReply)
{
    QJsonArray choices;
    for (const QString& choice :
        { words(12), QStringLiteral("Green"), QStringLiteral(" "), QStringLiteral("Red"),
            QStringLiteral("Yellow"), QStringLiteral("Blue"), QStringLiteral("Black") })
        choices.append(choice);
    choices.append(7);
    const auto result = call(AgentTool::AskPerson, { { "question", words(60) }, { "choices", choices } });
    // No answer exists before the card is resolved, so the tool call is still pending.
    EXPECT_FALSE(*result);

    const QList<Card> asks = askCards();
    ASSERT_EQ(asks.size(), 1);
    const Card& card = asks.first();
    EXPECT_EQ(card.title, words(40));
    QStringList labels;
    for (const Door& door : card.doors)
        labels.append(door.label);
    EXPECT_EQ(labels, (QStringList { words(8), "Green", "Red", "Yellow" }));
    EXPECT_EQ(card.body, QString());
    EXPECT_EQ(card.kicker, QStringLiteral("Claude Code asks"));
    EXPECT_EQ(card.kind, CardKind::Question);
    EXPECT_EQ(card.parentID, run.cardID);
    EXPECT_EQ(card.depth, deck().cards.find(run.cardID)->depth + 1);
    EXPECT_EQ(card.serial, 3);
    EXPECT_EQ(deck().nextSerial, 4);
    EXPECT_EQ(card.metrics, Card::currentMetrics);
    EXPECT_EQ(card.asks->kind, AgentAsk::Kind::Question);
    EXPECT_EQ(card.asks->runID, run.cardID);

    // The person is told, and the run's card carries the question while it waits.
    ASSERT_EQ(decks.notices.size(), 1);
    EXPECT_EQ(decks.notices.first().text, QStringLiteral("Claude Code asks: \u201C") + words(12) + u'\u201D');
    EXPECT_EQ(decks.notices.first().shown, std::chrono::seconds(30));
    // Running the notice's action must open the run's deck at the ask card.
    decks.notices.first().action();
    EXPECT_EQ(decks.opened.last(), std::pair(run.projectID, std::optional(card.id)));
    EXPECT_EQ(deck().cards.find(run.cardID)->build->question->text, words(40));
    EXPECT_EQ(decks.attentionRequests, 1);

    bridge.resolve(card.id, QStringLiteral("  Blue\n"));
    ASSERT_TRUE(*result);
    EXPECT_EQ(**result, AgentToolResult::text(QStringLiteral("They answered: Blue")));
    // Resolving the card clears the question from the run's build.
    EXPECT_FALSE(deck().cards.find(run.cardID)->build->question);
}

// A blank question fails at once and deals no card. A blank answer gives the no-answer text but
// leaves the card unlapsed. Reaching the time limit, or unregistering the run, also gives the
// no-answer text and marks the card lapsed.
TEST_F(AgentBridgeAskTests, QuestionsThatGetNoAnswer)
{
    const AgentToolResult noAnswer = AgentToolResult::text(AgentBridge::noAnswerText());

    EXPECT_EQ(*call(AgentTool::AskPerson, { { "question", "   " } }),
        AgentToolResult::error(QStringLiteral("Ask a question.")));
    EXPECT_TRUE(askCards().isEmpty());

    // Without choices the person writes the answer; a blank one is no answer, yet the
    // card isn't lapsed.
    const auto blank = call(AgentTool::AskPerson, { { "question", "Which colour?" } });
    ASSERT_EQ(askCards().size(), 1);
    EXPECT_EQ(askCards().last().body, QStringLiteral("Answer in your own words."));
    EXPECT_TRUE(askCards().last().doors.isEmpty());
    bridge.resolve(askCards().last().id, QStringLiteral(" "));
    EXPECT_EQ(*blank, noAnswer);
    EXPECT_FALSE(askCards().last().asks->lapsed);

    // The time limit lapses the card first.
    const auto timed = call(AgentTool::AskPerson, { { "question", "Which size?" } });
    clock.advance(AgentBridge::answerLimit);
    EXPECT_EQ(*timed, noAnswer);
    EXPECT_EQ(askCards().last().asks->lapsed, true);

    // So does the run's end.
    const auto ended = call(AgentTool::AskPerson, { { "question", "Which shape?" } });
    bridge.unregisterRun(run.cardID);
    EXPECT_EQ(*ended, noAnswer);
    EXPECT_EQ(askCards().last().asks->lapsed, true);
}

// Each case ends the call at once with the no-answer text: a stored deck whose save fails, a deck
// missing the run's card, and no deck at all. No notice is raised and no timer is left on the
// clock.
TEST_F(AgentBridgeAskTests, DecksThatCantTakeTheCardEndTheCallAtOnce)
{
    const AgentToolResult noAnswer = AgentToolResult::text(AgentBridge::noAnswerText());
    // A stored deck that can't be written: nobody could answer.
    decks.openID.reset();
    decks.savesFail = true;
    EXPECT_EQ(*call(AgentTool::AskPerson, { { "question", "Which colour?" } }), noAnswer);
    decks.savesFail = false;

    decks.decks[run.projectID].cards.remove(run.cardID);
    EXPECT_EQ(*call(AgentTool::AskPerson, { { "question", "Which colour?" } }), noAnswer);
    decks.decks.clear();
    EXPECT_EQ(*call(AgentTool::AskPerson, { { "question", "Which colour?" } }), noAnswer);
    EXPECT_TRUE(decks.notices.isEmpty());
    EXPECT_EQ(clock.pendingCount(), 0);
}

// Pointing openID at a different deck keeps "Shore" stored. The notice then names the deck and
// offers "Show" instead of quoting the question. When the limit passes, the call is still answered
// with no answer, but the stored card is not marked lapsed.
TEST_F(AgentBridgeAskTests, AStoredDeckGetsTheCardAndTheOpenDeckANoticeOfIt)
{
    decks.openID = test::testId(4242);
    const auto result = call(AgentTool::AskPerson, { { "question", "Which colour?" } });
    ASSERT_EQ(askCards().size(), 1);
    ASSERT_EQ(decks.notices.size(), 1);
    EXPECT_EQ(
        decks.notices.first().text, QStringLiteral("A build in \u201CShore\u201D is asking you something"));
    EXPECT_EQ(decks.notices.first().actionTitle, QStringLiteral("Show"));
    // A lapse marks only the open deck's cards.
    clock.advance(AgentBridge::answerLimit);
    EXPECT_FALSE(askCards().first().asks->lapsed);
    EXPECT_EQ(*result, AgentToolResult::text(AgentBridge::noAnswerText()));
}

// Each case deals a new three-door Constraint card that carries the request's rule. "Allow once"
// allows the call, "Don't allow" refuses it, and any other text, including empty text, refuses it
// and quotes what the person said. An approve call that gets no answer within the limit is refused
// with its own text. Granting two pending prompts with the always door stores the rule once for
// the folder. After that, the same command is allowed at once with no card, while a command that
// only starts the same way still gets a card.
TEST_F(AgentBridgeAskTests, PermissionPromptsAskUnlessARuleCoversThem)
{
    const QJsonObject input { { "command", "npm test" } };
    const QJsonObject arguments { { "tool_name", "Bash" }, { "input", input } };
    const PermissionRequest request(QStringLiteral("Bash"), input, run.folder);
    const QString allowed = PermissionRequest::reply(true, input);

    struct Case {
        QString answer;
        QString reply;
    };
    const Case cases[] = {
        { "Allow once", allowed },
        { "Don't allow", PermissionRequest::reply(false, input) },
        { "Not now, thanks",
            PermissionRequest::reply(
                false, input, "The person didn't allow this, and said: Not now, thanks") },
        { "", PermissionRequest::reply(false, input, "The person didn't allow this, and said: ") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer.toStdString());
        const auto result = call(AgentTool::Approve, arguments);
        const Card card = askCards().last();
        EXPECT_EQ(card.kind, CardKind::Constraint);
        EXPECT_EQ(card.kicker, QStringLiteral("Claude Code wants to"));
        EXPECT_EQ(card.doors.size(), 3);
        EXPECT_EQ(card.asks->rule, request.rule);
        bridge.resolve(card.id, c.answer);
        ASSERT_TRUE(*result);
        EXPECT_EQ(**result, AgentToolResult::text(c.reply));
    }
    EXPECT_TRUE(decks.notices.last().text.startsWith(QStringLiteral("Claude Code wants to: \u201C")));

    const auto late = call(AgentTool::Approve, arguments);
    clock.advance(AgentBridge::answerLimit);
    EXPECT_EQ(*late,
        AgentToolResult::text(PermissionRequest::reply(false, input, AgentBridge::noTimelyPermissionText())));

    // Two prompts granted with the always door store the rule once; then no card is dealt.
    const auto first = call(AgentTool::Approve, arguments);
    const auto second = call(AgentTool::Approve, arguments);
    const QList<Card> asks = askCards();
    bridge.resolve(asks.at(asks.size() - 2).id, request.alwaysLabel);
    bridge.resolve(asks.last().id, request.alwaysLabel);
    EXPECT_EQ(*first, AgentToolResult::text(allowed));
    EXPECT_EQ(*second, AgentToolResult::text(allowed));
    EXPECT_EQ(decks.savedRules.value(run.folder), QStringList { request.rule });
    const qsizetype dealt = askCards().size();
    EXPECT_EQ(*call(AgentTool::Approve, arguments), AgentToolResult::text(allowed));
    EXPECT_EQ(askCards().size(), dealt);
    // A rule for one program covers no other.
    const auto other = call(AgentTool::Approve,
        { { "tool_name", "Bash" }, { "input", QJsonObject { { "command", "npm test; rm -rf ~" } } } });
    // The chained command is not covered by the stored rule, so this call waits on a new card.
    EXPECT_FALSE(*other);
    EXPECT_EQ(askCards().size(), dealt + 1);
}

TEST_F(AgentBridgeAskTests, ReadingToolsSeeTheDeckAsItIs)
{
    // The canvas text is expected to name "Card 1", and the failure message prints the whole text
    // to help when it does not.
    const auto canvas = call(AgentTool::ReadCanvas, {});
    ASSERT_TRUE(*canvas);
    EXPECT_FALSE((*canvas)->isError);
    EXPECT_TRUE((*canvas)->parts.first().text.contains(QStringLiteral("Card 1")))
        << qPrintable((*canvas)->parts.first().text);

    // Reads tokenBudget back from the structured receipt, or -1 when the reply has none.
    const auto budgetOf = [&](const QJsonObject& arguments) {
        const auto result = call(AgentTool::QueryWorkspace, arguments);
        const QJsonObject reply
            = QJsonDocument::fromJson((*result)->structuredContent.value_or("{}")).object();
        return reply[QLatin1StringView("receipt")][QLatin1StringView("tokenBudget")].toInteger(-1);
    };
    // The requested budget is clamped: 100 rises to 400, 50000 falls to 12000, no value gives
    // 4000, and the text "5000" is read as the number 5000.
    EXPECT_EQ(budgetOf({ { "tokenBudget", 100 } }), 400);
    EXPECT_EQ(budgetOf({ { "tokenBudget", 50000 } }), 12000);
    EXPECT_EQ(budgetOf({}), 4000);
    EXPECT_EQ(budgetOf({ { "tokenBudget", "5000" } }), 5000);

    const auto about = [&](const QString& reference) {
        const auto result = call(AgentTool::QueryWorkspace, { { "cardId", reference } });
        return **result;
    };
    // A bracketed short reference such as "[C2]" finds card 2. A well-formed id that is not in the
    // deck is an error, but the unmatched "c999" is not.
    EXPECT_EQ(about(QStringLiteral("[C2]")).parts.first().text.contains(QStringLiteral("Card 2")), true);
    EXPECT_EQ(about(test::testId(77).toString(QUuid::WithoutBraces)),
        AgentToolResult::error(QStringLiteral("That card is not in this deck.")));
    EXPECT_FALSE(about(QStringLiteral("c999")).isError);

    // With no decks left, both reading tools answer with their own error text.
    decks.decks.clear();
    EXPECT_EQ(**call(AgentTool::ReadCanvas, {}),
        AgentToolResult::error(QStringLiteral("The canvas isn't available right now.")));
    EXPECT_EQ(**call(AgentTool::QueryWorkspace, {}),
        AgentToolResult::error(QStringLiteral("The deck is not available.")));
}

} // namespace
} // namespace qh
