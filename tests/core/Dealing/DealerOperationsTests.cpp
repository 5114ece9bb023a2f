/*
 * Tests the Dealer's project-based operations (deal, explore, anotherDirection, doors, elaborate,
 * synthesize) against a ScriptedProvider that replays a queued list of replies and records each
 * call it receives. A Deck builds a small project, and OperationsFixture wires a Dealer to the
 * provider with a pause callback that only logs the wait it is asked for. Each test then looks at
 * what reached the provider: the prompt, the token limit, whether a streaming callback came with
 * the call, and whether a retry reused the same citations object. Each test also checks the
 * context receipt the result carries. The last test runs the same road against the offline
 * MockProvider.
 */
#include "Dealing/Dealer.h"
#include "Dealing/PartialReplyReader.h"
#include "Dealing/Prompts.h"
#include "ScriptedProvider.h"
#include "core/TestDecks.h"
#include "support/MockProvider.h"

#include <gtest/gtest.h>

#include <vector>

namespace qh {
namespace {

using namespace std::chrono_literals;

// Canned model replies. sixCards holds more cards than any count requested here, so the tests can
// see the Dealer cut the hand down.
const QString oneCardReply
    = QStringLiteral(R"({"cards": [{"title": "Cook for six", "doors": ["What if nobody comes?"]}]})");
const QString sixCards = QStringLiteral(
    R"({"cards": [{"title": "Card one"}, {"title": "Card two"}, {"title": "Card three"}, {"title": "Card four"}, {"title": "Card five"}, {"title": "Card six"}]})");
const QString threeDoors
    = QStringLiteral(R"({"doors": ["Who cooks first?", "What does it cost?", "How often should we meet?"]})");
const QString text = QStringLiteral(R"({"text": "More about it.", "sources": []})");

// Takes the next serial from the project. A card with a parent gets branch 0 and depth 1; a card
// with no parent gets branch -1 and depth 0, which is what the root receives.
Card deckCard(Project& project, CardOrigin origin, const QString& title, const std::optional<QUuid>& parent)
{
    Card card = test::makeCard(title, project.allocateSerial(), QString());
    card.origin = origin;
    card.parentID = parent;
    card.branch = parent ? 0 : -1;
    card.depth = parent ? 1 : 0;
    return card;
}

Door freshDoor(const QString& label)
{
    // Each call gets a new id, so two doors with the same label stay distinct.
    return Door { test::freshTestId(), label, QStringLiteral("ask"), false, std::nullopt };
}

// Three cards: a root, an AI child with doors, and a card the person wrote themselves. They are
// copied into project.cards only at the end of the constructor, so changing a member afterwards
// does not reach the project.
struct Deck {
    Project project = Project::create(test::freshTestId(), QStringLiteral("Dinner"), test::testTime());
    Card root;
    Card child;
    Card written;

    Deck()
    {
        root = deckCard(
            project, CardOrigin::Root, QStringLiteral("How do neighbours start eating together?"), {});
        child = deckCard(project, CardOrigin::Ai, QStringLiteral("Start with one table"), root.id);
        // The first and third doors share a label on purpose. The explore test walks the middle
        // door and expects both of the others to be named as siblings, including the repeated
        // label.
        child.doors = { freshDoor(QStringLiteral("Who comes first?")),
            freshDoor(QStringLiteral("What does it cost?")), freshDoor(QStringLiteral("Who comes first?")) };
        written = deckCard(project, CardOrigin::User, QStringLiteral("My own idea"), root.id);
        for (const Card& card : { root, child, written })
            project.cards.insert(card.id, card);
    }
};

struct OperationsFixture {
    std::shared_ptr<ScriptedProvider> provider;
    QList<std::chrono::nanoseconds> pauses;
    Dealer dealer;

    // Members initialise in declaration order, so provider and pauses exist before dealer takes
    // them. The lambda captures this, so the fixture must stay where it was built while the dealer
    // is in use.
    explicit OperationsFixture(QList<Reply> replies, double temperature = 0.3)
        : provider(std::make_shared<ScriptedProvider>(std::move(replies)))
        , dealer(provider, lens(temperature), [this](std::chrono::nanoseconds d, const CancellationToken&) {
            // Returning true reports a completed wait, so every retry after a rate limit goes
            // ahead.
            pauses.append(d);
            return true;
        })
    {
    }

    static DealerProfile lens(double temperature)
    {
        // Index 4 is the "designer" lens in the order DealerProfileTests checks. Only its
        // temperature is overridden.
        DealerProfile profile = DealerProfile::builtIns()[4];
        profile.temperature = temperature;
        return profile;
    }
    const AIRequest& sent(size_t i = 0) const { return provider->calls.at(i).request; }
};

TEST(DealerOperations, OpeningDealRebuildsItsRequestOnRetry)
{
    Deck deck;
    // The first reply holds no JSON, so the deal is retried against sixCards and trimmed to the
    // three cards asked for.
    OperationsFixture f({ QStringLiteral("no cards here"), sixCards });
    const auto deal = f.dealer.deal(deck.project, 3, false, [](const QString&) {});
    ASSERT_TRUE(deal);
    EXPECT_EQ(deal->cards.size(), 3);
    ASSERT_EQ(f.provider->calls.size(), 2u);
    EXPECT_TRUE(f.provider->calls[0].hadCallback);
    EXPECT_FALSE(f.provider->calls[1].hadCallback);
    // Different citations objects show that the opening deal builds a new request for its retry
    // rather than resending the first one.
    EXPECT_NE(&f.sent(0).citations(), &f.sent(1).citations());
    EXPECT_TRUE(f.sent(0).user.endsWith(QStringLiteral("\n\n\n\nTASK\n") + Prompts::dealTask(3)));
    EXPECT_EQ(f.sent(0).schemaName, QStringLiteral("deal"));
    EXPECT_EQ(f.sent(0).maxTokens, 4000);
    EXPECT_EQ(f.sent(0).temperature, 0.3);
    for (const GeneratedCard& card : deal->cards) {
        ASSERT_TRUE(card.contextReceipt.has_value());
        // Every card carries the receipt that was effective on the retry, the request whose reply
        // was actually used.
        EXPECT_EQ(card.contextReceipt, f.sent(1).effectiveContextReceipt());
        EXPECT_EQ(card.contextReceipt->operation, ContextOperation::Opening);
        EXPECT_EQ(card.contextReceipt->tokenBudget, 8000);
        EXPECT_EQ(card.contextReceipt->currentRequest, deck.root.title);
    }
    const ContextReceipt& receipt = *deal->cards[0].contextReceipt;
    // Worked from the retry request: the estimate covers system plus a newline plus user, then
    // adds the overhead for the cards schema.
    EXPECT_EQ(receipt.estimatedTokens,
        Prompts::estimatedTokens(f.sent(1).system + u'\n' + f.sent(1).user)
            + Prompts::providerOverhead(Prompts::cardsSchema()));

    // An empty project dealt with web search and no callback. The token limit goes from 4000 to
    // 4600, and the web instructions follow the deal task.
    OperationsFixture web({ oneCardReply });
    ASSERT_TRUE(web.dealer.deal(Project::create(test::freshTestId(), QString(), QDateTime()), 3, true));
    EXPECT_EQ(web.sent().maxTokens, 4600);
    EXPECT_TRUE(web.sent().webSearch);
    EXPECT_TRUE(web.sent().user.endsWith(Prompts::dealTask(3) + Prompts::webInstructions()));
    EXPECT_FALSE(web.provider->calls[0].hadCallback);
}

TEST(DealerOperations, ExploreAsksAboutTheWalkedDoorAndResendsTheSameRequest)
{
    Deck deck;
    const Door& walked = deck.child.doors[1];
    // An empty card list counts as unreadable and earns one retry. Here the same citations object
    // is shared, so the identical request is resent.
    OperationsFixture f({ QStringLiteral(R"({"cards": []})"), oneCardReply });
    const auto card = f.dealer.explore(deck.project, deck.child.id, walked.id, true);
    ASSERT_TRUE(card);
    EXPECT_EQ(card->title, QStringLiteral("Cook for six"));
    ASSERT_EQ(f.provider->calls.size(), 2u);
    EXPECT_EQ(&f.sent(0).citations(), &f.sent(1).citations());
    EXPECT_TRUE(f.provider->calls[0].hadCallback);
    EXPECT_TRUE(f.provider->calls[1].hadCallback);
    EXPECT_EQ(f.sent(0).schemaName, QStringLiteral("card"));
    EXPECT_EQ(f.sent(0).maxTokens, 3000);
    EXPECT_EQ(f.sent(1).maxTokens, 3000);
    // The walked label comes first, then the other two door labels in order, followed by the web
    // instructions because web was on.
    EXPECT_TRUE(f.sent(0).user.contains(
        Prompts::exploreTask(walked.label, { deck.child.doors[0].label, deck.child.doors[2].label })
        + Prompts::webInstructions()));
    EXPECT_EQ(card->contextReceipt->inputDoorID, walked.id);
    EXPECT_EQ(card->contextReceipt->currentRequest, walked.label);

    // An unknown card id, then a known card with an unknown door. Both fail as unreadable before
    // any provider call.
    for (const auto& [cardID, doorID] :
        { std::pair { test::freshTestId(), walked.id }, std::pair { deck.child.id, test::freshTestId() } }) {
        OperationsFixture missing({ oneCardReply });
        const auto none = missing.dealer.explore(deck.project, cardID, doorID, false);
        ASSERT_FALSE(none);
        EXPECT_EQ(none.error(), AIError::unreadable());
        EXPECT_TRUE(missing.provider->calls.empty());
    }

    // Two rate limits: one 2.5 s pause between the tries, then the second error is returned with
    // no third try.
    OperationsFixture limited({ AIError::rateLimited(), AIError::rateLimited() });
    EXPECT_EQ(limited.dealer.explore(deck.project, deck.child.id, walked.id, false).error(),
        AIError::rateLimited());
    EXPECT_EQ(limited.pauses, QList<std::chrono::nanoseconds> { 2500ms });
}

TEST(DealerOperations, AnotherDirectionMakesOneAttempt)
{
    Deck deck;
    // The good second reply is never used. anotherDirection fails on its first unreadable error
    // without retrying.
    OperationsFixture f({ AIError::unreadable(), oneCardReply });
    EXPECT_EQ(f.dealer.anotherDirection(deck.project, true).error(), AIError::unreadable());
    ASSERT_EQ(f.provider->calls.size(), 1u);
    EXPECT_FALSE(f.provider->calls[0].hadCallback);
    EXPECT_EQ(f.sent().maxTokens, 3000);
    const auto receipt = f.sent().effectiveContextReceipt();
    ASSERT_TRUE(receipt.has_value());
    // The receipt's request is the fixed prefix "Another direction for " followed by the root
    // card's title.
    EXPECT_EQ(receipt->currentRequest, QStringLiteral("Another direction for ") + deck.root.title);
    EXPECT_EQ(receipt->operation, ContextOperation::AnotherDirection);
}

// The doors come back with the receipt of the request that was really sent: this lens,
// this context, the receipt the model call completed.
TEST(DealerOperations, NewDoorsCarryTheReceiptOfTheSentRequest)
{
    Deck deck;
    OperationsFixture f({ threeDoors });
    const auto doors = f.dealer.doors(deck.project, deck.written.id, true);
    ASSERT_TRUE(doors);
    EXPECT_EQ(doors->doors.size(), 3);
    ASSERT_TRUE(doors->receipt.has_value());
    EXPECT_EQ(doors->receipt, f.sent().effectiveContextReceipt());
    EXPECT_EQ(doors->receipt->operation, ContextOperation::Doors);
    EXPECT_EQ(doors->receipt->currentRequest, QStringLiteral("Different useful follow-ups"));
    // Doors use the smallest budget seen here, 1000 tokens, and with web off nothing extra is
    // appended.
    EXPECT_EQ(f.sent().maxTokens, 1000);
    EXPECT_FALSE(f.sent().webSearch);
    EXPECT_FALSE(f.provider->calls[0].hadCallback);
    EXPECT_EQ(f.sent().system, Prompts::system(OperationsFixture::lens(0.3)));
    EXPECT_TRUE(f.sent().user.contains(
        QStringLiteral("The person wrote this card themselves; it matters to them. Suggest")));

    // A reply with a single door counts as unreadable, and only one call is made, so threeDoors is
    // never used. The following call on an unknown card id then adds no call at all.
    OperationsFixture none({ QStringLiteral(R"({"doors": ["Next"]})"), threeDoors });
    EXPECT_EQ(none.dealer.doors(deck.project, deck.child.id, false).error(), AIError::unreadable());
    EXPECT_EQ(none.provider->calls.size(), 1u);
    EXPECT_EQ(none.dealer.doors(deck.project, test::freshTestId(), false).error(), AIError::unreadable());
    EXPECT_EQ(none.provider->calls.size(), 1u);
}

TEST(DealerOperations, SayMoreWithWebIsAResearchPassSentOnceEvenOnRetry)
{
    Deck deck;
    // A garbled first reply forces the retry. Both tries must carry the same task, web
    // instructions and research pass, and both must stream.
    OperationsFixture f({ QStringLiteral("garbled"), text });
    const auto more = f.dealer.elaborate(deck.project, deck.child.id, true);
    ASSERT_TRUE(more);
    EXPECT_EQ(more->text, QStringLiteral("More about it."));
    ASSERT_EQ(f.provider->calls.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_TRUE(f.sent(i).user.endsWith(
            Prompts::elaborateTask(false) + Prompts::webInstructions() + u'\n' + Prompts::researchPass()));
        EXPECT_EQ(f.sent(i).maxTokens, 2000);
        EXPECT_TRUE(f.provider->calls[i].hadCallback);
    }
    // The same citations object on both calls shows that the elaborate retry resends the first
    // request.
    EXPECT_EQ(&f.sent(0).citations(), &f.sent(1).citations());
    EXPECT_EQ(more->receipt->operation, ContextOperation::Elaborate);

    OperationsFixture plain({ text });
    // The written card without web: no streaming, 1400 tokens, and elaborateTask(true) instead of
    // the elaborateTask(false) used above.
    EXPECT_EQ(
        plain.dealer.elaborate(deck.project, deck.written.id).value(), QStringLiteral("More about it."));
    EXPECT_FALSE(plain.provider->calls[0].hadCallback);
    EXPECT_EQ(plain.sent().maxTokens, 1400);
    EXPECT_TRUE(plain.sent().user.endsWith(Prompts::elaborateTask(true)));
}

TEST(DealerOperations, SynthesisKeepsAtMostFiveCards)
{
    Deck deck;
    // A rate limit, then six cards, with seven requested. The result keeps five, so the cap is
    // below both the request and the reply.
    OperationsFixture f({ AIError::rateLimited(), sixCards });
    const auto cards = f.dealer.synthesize(deck.project, { deck.child.id, deck.written.id }, 7, true);
    ASSERT_TRUE(cards);
    EXPECT_EQ(cards->size(), 5);
    EXPECT_EQ(f.pauses, QList<std::chrono::nanoseconds> { 2500ms });
    ASSERT_EQ(f.provider->calls.size(), 2u);
    // Unlike explore and elaborate, the synthesis retry is a rebuilt request with its own
    // citations. Its token limit is 5100 and its receipt budget 12000.
    EXPECT_NE(&f.sent(0).citations(), &f.sent(1).citations());
    EXPECT_EQ(f.sent(1).maxTokens, 5100);
    EXPECT_TRUE(f.provider->calls[1].hadCallback);
    EXPECT_EQ(f.sent(1).schemaName, QStringLiteral("synthesis"));
    EXPECT_EQ(cards->first().contextReceipt->tokenBudget, 12000);
}

// The whole road without a key: the offline provider deals the opening hand, the first
// dealt card goes on the table, and walking one of its doors deals the next card.
TEST(DealerOperations, OfflineProviderDealsAnOpeningHandAndExploresADoor)
{
    Deck deck;
    // A fresh project that holds only the root card copied from the Deck, without the child or the
    // written card.
    Project project = Project::create(test::freshTestId(), QStringLiteral("Dinner"), test::testTime());
    project.cards.insert(deck.root.id, deck.root);
    const Dealer dealer(
        std::make_shared<MockProvider>(0, [](auto, auto&) { return true; }), DealerProfile::quill());

    QList<PartialCard> preview;
    PartialReplyReader reader;
    // The streaming callback feeds each accumulated text into a PartialReplyReader, so the test
    // can check that the preview built while streaming matches the final hand.
    const auto deal = dealer.deal(project, 3, false, [&](const QString& textSoFar) {
        reader.read(textSoFar);
        preview = reader.cards();
    });
    ASSERT_TRUE(deal);
    EXPECT_EQ(deal->deckTitle, QStringLiteral("Neighbors at the table"));
    ASSERT_EQ(deal->cards.size(), 3);
    EXPECT_EQ(preview.size(), 3);
    EXPECT_EQ(preview[0].title, deal->cards[0].title);

    const GeneratedCard& dealt = deal->cards[0];
    ASSERT_FALSE(dealt.doors.isEmpty());
    // Copies the first dealt card's kind, body, doors and receipt onto a deck card under the root,
    // as placing it on the table would.
    Card placed = deckCard(project, CardOrigin::Ai, dealt.title, deck.root.id);
    placed.kind = dealt.kind;
    placed.body = dealt.body;
    placed.doors = dealt.doors;
    placed.contextReceipt = dealt.contextReceipt;
    project.cards.insert(placed.id, placed);

    // Walks the placed card's first door. The mock answers with one of its fixed titles and an
    // Explore receipt that names that door.
    const auto next = dealer.explore(project, placed.id, placed.doors.first().id, false);
    ASSERT_TRUE(next);
    EXPECT_TRUE(MockProvider::titles().contains(next->title));
    EXPECT_EQ(next->contextReceipt->operation, ContextOperation::Explore);
    EXPECT_EQ(next->contextReceipt->inputDoorID, placed.doors.first().id);
}

} // namespace
} // namespace qh
