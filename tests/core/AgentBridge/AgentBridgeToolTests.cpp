/*
 * Tests the bridge's tools against decks held in memory by BridgeDeckDouble, which records
 * notices, openings, arrivals, attention requests and saved rules. The fixture builds a deck named
 * Shore of three cards, gives the second a running Claude Code build, registers that card as the
 * run and marks the deck open. Each test calls a tool through perform, whose reply lands in a
 * shared optional that stays empty while a question waits. The test then settles the call with
 * resolve, the manual clock or unregisterRun, and checks both the deck's cards and the reply.
 */
#include "AgentBridge/AgentBridge.h"

#include "AgentTools/PermissionRequest.h"
#include "support/ManualClock.h"

#include "core/AgentBridge/BridgeDeckDouble.h"
#include "core/TestDecks.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

namespace qh {
namespace {

using test::BridgeDeckDouble;

// Gives "word0 word1 … wordN-1" joined by single spaces, so truncation can be checked by count: a
// 60-word question titled with its first 40, a 12-word choice labelled with its first 8.
QString numberedWords(int count, const QString& word = QStringLiteral("word"))
{
    QStringList list;
    for (int i = 0; i < count; ++i)
        list.append(word + QString::number(i));
    return list.join(u' ');
}

class AgentBridgeToolTests : public ::testing::Test {
protected:
    AgentBridgeToolTests()
    {
        // Card 0 is the root, and cards 1 and 2 sit under it as siblings, as the path checks in
        // DealMany bear out.
        Project deck = test::deckOf({ test::cardAt(0), test::cardAt(1, 0), test::cardAt(2, 0) });
        deck.name = QStringLiteral("Shore");
        deck.cards.update(test::testId(1), [](Card& build) {
            build.build = BuildRun::make(AgentKind::ClaudeCode, QStringLiteral("/tmp/work"),
                QStringLiteral("Make it"), BuildRun::Status::Running, test::testTime(), std::nullopt,
                std::nullopt, BuildAccess::Edit);
        });
        // Marking this deck open makes notices, arrivals, reserved places and lapse marks apply to
        // it.
        decks.decks.insert(deck.id, deck);
        decks.openID = deck.id;
        run = { test::testId(1), deck.id, QStringLiteral("/tmp/work"), AgentKind::ClaudeCode,
            BuildAccess::Edit };
        // prepare starts the listener before registering, so the first registration already gets
        // an address.
        bridge.prepare();
        EXPECT_TRUE(bridge.registerRun(run));
    }

    // Returns a copy, so tests call it again after each change to see the deck's new state.
    Project deck() const { return decks.decks.value(run.projectID); }
    // The ask cards under the run's card, oldest first.
    QList<Card> askCards() const
    {
        // Ask cards are told apart by having asks set; their order comes from sortedCards.
        QList<Card> asks;
        for (const Card& card : deck().sortedCards())
            if (card.asks)
                asks.append(card);
        return asks;
    }

    // Calls a tool; the result, once it came.
    std::shared_ptr<std::optional<AgentToolResult>> call(AgentTool tool, const QJsonObject& arguments)
    {
        // The result lives on the heap and the lambda holds it, so a reply can arrive after call
        // returns, when the question is resolved, times out or the run ends.
        auto result = std::make_shared<std::optional<AgentToolResult>>();
        bridge.perform(tool, arguments, run, [result](const AgentToolResult& answer) { *result = answer; });
        return result;
    }

    ManualClock clock;
    BridgeDeckDouble decks;
    AgentBridge bridge { clock, &decks, &decks };
    AgentBridge::Run run;
};

TEST_F(AgentBridgeToolTests, AQuestionBecomesAnAskCardAndItsAnswerTheReply)
{
    // The choices include a long one, a blank one and a number. Only text that is not blank
    // becomes a door, and only four doors are kept, so Blue and Black are dropped.
    QJsonArray choices;
    for (const QString& choice :
        { numberedWords(12), QStringLiteral("Green"), QStringLiteral(" "), QStringLiteral("Red"),
            QStringLiteral("Yellow"), QStringLiteral("Blue"), QStringLiteral("Black") })
        choices.append(choice);
    choices.append(7);
    const auto result
        = call(AgentTool::AskPerson, { { "question", numberedWords(60) }, { "choices", choices } });
    // A question does not answer at once; the call waits for the person.
    EXPECT_FALSE(*result);

    const QList<Card> asks = askCards();
    ASSERT_EQ(asks.size(), 1);
    const Card& card = asks.first();
    EXPECT_EQ(card.title, numberedWords(40));
    QStringList labels;
    for (const Door& door : card.doors)
        labels.append(door.label);
    EXPECT_EQ(labels, (QStringList { numberedWords(8), "Green", "Red", "Yellow" }));
    EXPECT_EQ(card.body, QString());
    EXPECT_EQ(card.kicker, QStringLiteral("Claude Code asks"));
    EXPECT_EQ(card.kind, CardKind::Question);
    EXPECT_EQ(card.parentID, run.cardID);
    EXPECT_EQ(card.depth, deck().cards.find(run.cardID)->depth + 1);
    // The ask card takes the deck's next serial and advances nextSerial by one.
    EXPECT_EQ(card.serial, 3);
    EXPECT_EQ(deck().nextSerial, 4);
    EXPECT_EQ(card.metrics, Card::currentMetrics);
    EXPECT_EQ(card.asks->kind, AgentAsk::Kind::Question);
    EXPECT_EQ(card.asks->runID, run.cardID);

    // The person is told, and the run's card carries the question while it waits.
    ASSERT_EQ(decks.notices.size(), 1);
    // The notice quotes the question cut to 12 words, in curly quotes, and is shown for 30
    // seconds. Running its action opens the deck focused on the ask card.
    EXPECT_EQ(decks.notices.first().text,
        QStringLiteral("Claude Code asks: \u201C") + numberedWords(12) + u'\u201D');
    EXPECT_EQ(decks.notices.first().shown, std::chrono::seconds(30));
    decks.notices.first().action();
    EXPECT_EQ(decks.opened.last(), std::pair(run.projectID, std::optional(card.id)));
    EXPECT_EQ(deck().cards.find(run.cardID)->build->question->text, numberedWords(40));
    EXPECT_EQ(decks.attentionRequests, 1);
    EXPECT_EQ(decks.lastAttention, BuildDeck::Attention::UntilActivated);

    // The answer is trimmed into the reply, and the run's card drops its question once answered.
    bridge.resolve(card.id, QStringLiteral("  Blue\n"));
    ASSERT_TRUE(*result);
    EXPECT_EQ(**result, AgentToolResult::text(QStringLiteral("They answered: Blue")));
    EXPECT_FALSE(deck().cards.find(run.cardID)->build->question);
}

// An ask card keeps clear of the places the open deck keeps for cards being dealt, and
// arrives there as a dealt card does, from where it lands.
TEST_F(AgentBridgeToolTests, AnAskCardKeepsClearOfCardsBeingDealtAndArrives)
{
    call(AgentTool::AskPerson, { { "question", QStringLiteral("Which colour?") } });
    ASSERT_EQ(askCards().size(), 1);
    // The ask card arrives on the open deck from the centre of its own frame.
    const QRectF free = askCards().first().frame();
    ASSERT_EQ(decks.arrivals.size(), 1);
    EXPECT_EQ(decks.arrivals.first(), std::pair(askCards().first().id, free.center()));

    // The same question again, with a card being dealt where the first one went.
    decks.decks[run.projectID].cards.remove(askCards().first().id);
    decks.reserved = { free };
    call(AgentTool::AskPerson, { { "question", QStringLiteral("Which colour?") } });
    ASSERT_EQ(askCards().size(), 1);
    const QRectF placed = askCards().first().frame();
    EXPECT_FALSE(placed.intersects(free)) << "placed over a card being dealt";
    ASSERT_EQ(decks.arrivals.size(), 2);
    EXPECT_EQ(decks.arrivals.last(), std::pair(askCards().first().id, placed.center()));
}

TEST_F(AgentBridgeToolTests, QuestionsThatGetNoAnswer)
{
    // The same no-answer reply ends a blank answer, a timeout and a run's end.
    const AgentToolResult noAnswer = AgentToolResult::text(AgentBridge::noAnswerText());

    // A question of spaces only is refused before any card is made.
    EXPECT_EQ(*call(AgentTool::AskPerson, { { "question", "   " } }),
        AgentToolResult::error(QStringLiteral("Ask a question.")));
    EXPECT_TRUE(askCards().isEmpty());

    // Without choices the person writes the answer; a blank one is no answer, yet the
    // card isn't lapsed.
    const auto blank = call(AgentTool::AskPerson, { { "question", "Which colour?" } });
    ASSERT_EQ(askCards().size(), 1);
    EXPECT_EQ(askCards().last().body, QStringLiteral("Answer in your own words."));
    EXPECT_TRUE(askCards().last().doors.isEmpty());
    // Unlike the bare bridge, where a blank answer gives empty text, this tool turns a blank
    // answer into the no-answer reply; the card stays unlapsed.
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

TEST_F(AgentBridgeToolTests, DecksThatCantTakeTheCardEndTheCallAtOnce)
{
    const AgentToolResult noAnswer = AgentToolResult::text(AgentBridge::noAnswerText());
    // A stored deck that can't be written: nobody could answer.
    decks.openID.reset();
    decks.savesFail = true;
    EXPECT_EQ(*call(AgentTool::AskPerson, { { "question", "Which colour?" } }), noAnswer);
    decks.savesFail = false;

    // Without the run's card, and then without any deck, the call also ends at once; no notice is
    // shown and no timer is left.
    decks.decks[run.projectID].cards.remove(run.cardID);
    EXPECT_EQ(*call(AgentTool::AskPerson, { { "question", "Which colour?" } }), noAnswer);
    decks.decks.clear();
    EXPECT_EQ(*call(AgentTool::AskPerson, { { "question", "Which colour?" } }), noAnswer);
    EXPECT_TRUE(decks.notices.isEmpty());
    EXPECT_EQ(clock.pendingCount(), 0);
}

TEST_F(AgentBridgeToolTests, AStoredDeckGetsTheCardAndTheOpenDeckANoticeOfIt)
{
    // Another deck is open, so the card goes to the stored deck, and the notice names that deck
    // and offers a Show action.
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

TEST_F(AgentBridgeToolTests, PermissionPromptsAskUnlessARuleCoversThem)
{
    const QJsonObject input { { "command", "npm test" } };
    const QJsonObject arguments { { "tool_name", "Bash" }, { "input", input } };
    // Built from the same tool, input and folder, this request gives the rule and always label the
    // bridge is expected to use.
    const PermissionRequest request(QStringLiteral("Bash"), input, run.folder);
    const QString allowed = PermissionRequest::reply(true, input);

    struct Case {
        QString answer;
        QString reply;
    };
    // "Allow once" allows and "Don't allow" denies. Any other text, even empty, denies and passes
    // on what the person said.
    const Case cases[] = {
        { "Allow once", allowed },
        { "Don't allow", PermissionRequest::reply(false, input) },
        { "Not now, thanks",
            PermissionRequest::reply(
                false, input, "The person didn't allow this, and said: Not now, thanks") },
        { "", PermissionRequest::reply(false, input, "The person didn't allow this, and said: ") },
    };
    // Each prompt deals a new Constraint card with three doors that carries the request's rule.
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
    // A prompt that times out is denied with the reply for no timely permission.
    clock.advance(AgentBridge::answerLimit);
    EXPECT_EQ(*late,
        AgentToolResult::text(PermissionRequest::reply(false, input, AgentBridge::noTimelyPermissionText())));

    // Two prompts granted with the always door store the rule once; then no card is dealt.
    const auto first = call(AgentTool::Approve, arguments);
    const auto second = call(AgentTool::Approve, arguments);
    const QList<Card> asks = askCards();
    // Both prompts are answered with the always label. The double's addRule ignores a repeat, so
    // the folder ends up holding the rule once.
    bridge.resolve(asks.at(asks.size() - 2).id, request.alwaysLabel);
    bridge.resolve(asks.last().id, request.alwaysLabel);
    EXPECT_EQ(*first, AgentToolResult::text(allowed));
    EXPECT_EQ(*second, AgentToolResult::text(allowed));
    EXPECT_EQ(decks.savedRules.value(run.folder), QStringList { request.rule });
    const qsizetype dealt = askCards().size();
    // A prompt the stored rule covers is allowed at once without dealing a card.
    EXPECT_EQ(*call(AgentTool::Approve, arguments), AgentToolResult::text(allowed));
    EXPECT_EQ(askCards().size(), dealt);
    // A rule for one program covers no other.
    const auto other = call(AgentTool::Approve,
        { { "tool_name", "Bash" }, { "input", QJsonObject { { "command", "npm test; rm -rf ~" } } } });
    EXPECT_FALSE(*other);
    EXPECT_EQ(askCards().size(), dealt + 1);
}

TEST_F(AgentBridgeToolTests, ReadingToolsSeeTheDeckAsItIs)
{
    // The canvas text lists card titles such as "Card 1".
    const auto canvas = call(AgentTool::ReadCanvas, {});
    ASSERT_TRUE(*canvas);
    EXPECT_FALSE((*canvas)->isError);
    EXPECT_TRUE((*canvas)->parts.first().text.contains(QStringLiteral("Card 1")))
        << qPrintable((*canvas)->parts.first().text);

    // Reads receipt.tokenBudget from the structured JSON reply, or -1 if it is missing.
    const auto budgetOf = [&](const QJsonObject& arguments) {
        const auto result = call(AgentTool::QueryWorkspace, arguments);
        const QJsonObject reply
            = QJsonDocument::fromJson((*result)->structuredContent.value_or("{}")).object();
        return reply[QLatin1StringView("receipt")][QLatin1StringView("tokenBudget")].toInteger(-1);
    };
    // The budget is held between 400 and 12000 and defaults to 4000; a numeric string such as
    // "5000" is read as a number.
    EXPECT_EQ(budgetOf({ { "tokenBudget", 100 } }), 400);
    EXPECT_EQ(budgetOf({ { "tokenBudget", 50000 } }), 12000);
    EXPECT_EQ(budgetOf({}), 4000);
    EXPECT_EQ(budgetOf({ { "tokenBudget", "5000" } }), 5000);

    // References such as "[C2]" and "c999" are accepted, and "c999" is not an error. A UUID of a
    // card not in the deck is refused.
    const auto about = [&](const QString& reference) {
        const auto result = call(AgentTool::QueryWorkspace, { { "cardId", reference } });
        return **result;
    };
    EXPECT_EQ(about(QStringLiteral("[C2]")).parts.first().text.contains(QStringLiteral("Card 2")), true);
    EXPECT_EQ(about(test::testId(77).toString(QUuid::WithoutBraces)),
        AgentToolResult::error(QStringLiteral("That card is not in this deck.")));
    EXPECT_FALSE(about(QStringLiteral("c999")).isError);

    // With no decks at all, both reading tools answer with their own errors.
    decks.decks.clear();
    EXPECT_EQ(**call(AgentTool::ReadCanvas, {}),
        AgentToolResult::error(QStringLiteral("The canvas isn't available right now.")));
    EXPECT_EQ(**call(AgentTool::QueryWorkspace, {}),
        AgentToolResult::error(QStringLiteral("The deck is not available.")));
}

// An answer card; each title asks its own question of the parent unless told otherwise.
QJsonObject draft(const QString& title, bool withDoor = true)
{
    QJsonObject card { { "type", "idea" }, { "title", title }, { "body", "Found at low tide." } };
    // Passing withDoor false leaves out the parent question that DealMany requires.
    if (withDoor)
        card.insert(QStringLiteral("door"), QStringLiteral("What did the tide leave as ") + title + u'?');
    return card;
}

TEST_F(AgentBridgeToolTests, DealManyAddsAnswerCardsAllOrNothing)
{
    // The same refusal covers an empty list, nine cards and a value that is not an array.
    const QString countRefusal = QStringLiteral("Give 1\u20138 bounded answer cards.");
    QJsonArray nine;
    for (int i = 0; i < 9; ++i)
        nine.append(draft(QStringLiteral("Glass %1").arg(i)));
    QJsonArray eight = nine;
    eight.removeLast();
    const qsizetype before = deck().cards.size();
    const auto deal = [&](const QJsonObject& arguments) { return **call(AgentTool::DealMany, arguments); };
    EXPECT_EQ(deal({ { "cards", QJsonArray() } }), AgentToolResult::error(countRefusal));
    EXPECT_EQ(deal({ { "cards", nine } }), AgentToolResult::error(countRefusal));
    EXPECT_EQ(deal({ { "cards", "glass" } }), AgentToolResult::error(countRefusal));
    // One card without a door refuses the whole batch.
    EXPECT_EQ(deal({ { "cards", QJsonArray { draft("Glass"), draft("Sand", false) } } }),
        AgentToolResult::error(QStringLiteral("Each answer needs its complete parent question in door.")));
    QJsonObject kept = draft("Glass");
    kept.insert(QStringLiteral("kept"), true);
    EXPECT_EQ(deal({ { "cards", QJsonArray { kept } } }),
        AgentToolResult::error(QStringLiteral("Cards cannot assign a user's stance, rule or goal.")));
    // A sibling of the run's card is not on its path.
    EXPECT_EQ(deal({ { "cards", QJsonArray { draft("Glass") } }, { "parent", "c2" } }),
        AgentToolResult::error(QStringLiteral("The parent must be this run or a card on its current path.")));
    // None of the refused calls added a card: a batch is all or nothing.
    EXPECT_EQ(deck().cards.size(), before);

    const AgentToolResult added = deal({ { "cards", eight } });
    EXPECT_EQ(
        added.parts.first().text, QStringLiteral("Added 8 connected cards. User stances are unchanged."));
    EXPECT_EQ(deck().cards.size(), before + 8);
    // The new card IDs come back in the structured content; with no parent given, the cards hang
    // under the run's card.
    const QJsonArray ids = QJsonDocument::fromJson(added.structuredContent.value_or("{}"))
                               .object()[QLatin1StringView("cardIDs")]
                               .toArray();
    ASSERT_EQ(ids.size(), 8);
    const Card* first = deck().cards.find(QUuid::fromString(ids.first().toString()));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->parentID, run.cardID);
    EXPECT_EQ(first->metrics, Card::currentMetrics);

    // The root is on the path; one card reads "cards" too.
    EXPECT_EQ(deal({ { "cards", QJsonArray { draft("Tide") } }, { "parent", "c0" } }).parts.first().text,
        QStringLiteral("Added 1 connected cards. User stances are unchanged."));
}

TEST_F(AgentBridgeToolTests, ProposedChangesWaitForTheReview)
{
    // One change connects c1 to c2; the proposal waits on a review card instead of applying.
    const QJsonObject arguments { { "summary", "Link the cards" },
        { "changes",
            QJsonArray { QJsonObject {
                { "op", "connect" }, { "from", "c1" }, { "to", "c2" }, { "reason", "Same shore." } } } } };
    const auto kept = call(AgentTool::ProposeChanges, arguments);
    ASSERT_EQ(askCards().size(), 1);
    const Card review = askCards().first();
    EXPECT_EQ(review.kicker, QStringLiteral("Review canvas changes"));
    ASSERT_TRUE(review.asks->proposal);
    ASSERT_TRUE(review.asks->proposal->receipt);
    // The review's receipt depends on other cards, never on the run's own card.
    for (const ContextDependency& dependency : review.asks->proposal->receipt->dependencies)
        EXPECT_NE(dependency.cardID, run.cardID);
    bridge.resolve(review.id, QStringLiteral("Keep the canvas"));
    ASSERT_TRUE(*kept);
    EXPECT_EQ((*kept)->parts.first().text, QStringLiteral("The person kept the canvas unchanged."));

    // What the deck recorded on the ask when the person answered decides the reply.
    const auto stale = call(AgentTool::ProposeChanges, arguments);
    // This write stands in for the deck recording a proposal error when the person answers;
    // resolve then reports that error as the reply.
    decks.write(run.projectID, askCards().last().id, false, false,
        [](Card& card) { card.asks.value().proposalError = QStringLiteral("The canvas changed."); });
    bridge.resolve(askCards().last().id, QStringLiteral("Apply these changes"));
    EXPECT_EQ(**stale, AgentToolResult::error(QStringLiteral("The canvas changed.")));

    const auto lapsed = call(AgentTool::ProposeChanges, arguments);
    // Ending the run with a review pending leaves the canvas unchanged and keeps the review card.
    bridge.unregisterRun(run.cardID);
    EXPECT_EQ((*lapsed)->parts.first().text,
        QStringLiteral("No approval came. The canvas is unchanged; the review card remains available."));
}

} // namespace
} // namespace qh
