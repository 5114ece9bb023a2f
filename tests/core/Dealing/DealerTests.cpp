/*
 * Tests Dealer's deal from a bare thought string, together with its retry rules, cancellation of
 * the wait, the grounding of card sources in web citations, and an extra stage that edits the
 * request before it is sent. DealerFixture gives a ScriptedProvider its replies and, optionally,
 * citations. It builds the Dealer with the "strategist" lens at a chosen temperature and a
 * PauseLog that records each wait and answers with finish.
 */
#include "Dealing/Dealer.h"
#include "Dealing/Prompts.h"
#include "ScriptedProvider.h"
#include "support/MockProvider.h"

#include <gtest/gtest.h>

#include <vector>

namespace qh {
namespace {

using namespace std::chrono_literals;

// Records the pauses asked for; answers as told.
struct PauseLog {
    QList<std::chrono::nanoseconds> asked;
    // False makes the pause report an unfinished wait, which the Dealer turns into a cancelled
    // error.
    bool finish = true;
    Pause pause()
    {
        // Captures this, so the PauseLog must not move while the Dealer holds the closure.
        return [this](std::chrono::nanoseconds d, const CancellationToken&) {
            asked.append(d);
            return finish;
        };
    }
};

const QString oneCardDeal = QStringLiteral(
    R"({"deckTitle": "Dinner pilot", "cards": [{"type": "idea", "title": "Cook for six", "body": "Start small.", "doors": ["What if nobody comes?"], "sources": [{"url": "https://example.com/a", "title": "A"}]}]})");
const QString fiveCards = QStringLiteral(
    R"({"cards": [{"title": "One card"}, {"title": "Two card"}, {"title": "Three card"}, {"title": "Four card"}, {"title": "Five card"}, {"title": "Six card"}]})");

DealerProfile lensAt(double temperature)
{
    // Index 1 is "strategist". Only its temperature is overridden.
    DealerProfile lens = DealerProfile::builtIns()[1];
    lens.temperature = temperature;
    return lens;
}

struct DealerFixture {
    std::shared_ptr<ScriptedProvider> provider;
    PauseLog pauses;
    Dealer dealer;

    explicit DealerFixture(QList<Reply> replies, double temperature = 0.4, QList<WebCitation> cites = {})
        : provider(std::make_shared<ScriptedProvider>(std::move(replies), std::move(cites)))
        , dealer(provider, lensAt(temperature), pauses.pause())
    {
    }
};

TEST(Dealer, BareThoughtDealSendsTheLensAndRetriesAnUnreadableReply)
{
    // No JSON first, then a one-card deal. The retry is not paused, and the bare-thought deal
    // gives cards with no receipt.
    DealerFixture f({ QStringLiteral("sorry, no JSON"), oneCardDeal });
    int partials = 0;
    const auto deal = f.dealer.deal(
        QStringLiteral("Dinner with neighbours"), QString(), 3, false, [&](const QString&) { ++partials; });
    ASSERT_TRUE(deal);
    EXPECT_EQ(deal->deckTitle, QStringLiteral("Dinner pilot"));
    ASSERT_EQ(deal->cards.size(), 1);
    EXPECT_FALSE(deal->cards[0].contextReceipt.has_value());
    EXPECT_TRUE(deal->cards[0].webSources.isEmpty());
    ASSERT_EQ(f.provider->calls.size(), 2u);
    const AIRequest& first = f.provider->calls[0].request;
    EXPECT_EQ(first.system, Prompts::system(lensAt(0.4)));
    EXPECT_EQ(first.temperature, 0.4);
    EXPECT_EQ(first.maxTokens, 4000);
    EXPECT_FALSE(first.webSearch);
    EXPECT_TRUE(f.provider->calls[0].hadCallback);
    EXPECT_FALSE(f.provider->calls[1].hadCallback);
    // The callback ran once, on the first attempt, which was the only one that streamed.
    EXPECT_EQ(partials, 1);
    // Different citations objects show this retry is a rebuilt request.
    EXPECT_NE(&f.provider->calls[0].request.citations(), &f.provider->calls[1].request.citations());
    EXPECT_TRUE(f.pauses.asked.isEmpty());
}

TEST(Dealer, WebSearchAddsInstructionsAndKeepsTheProviderStreaming)
{
    // fiveCards holds six titles and three are kept. With web on, the call streams even though the
    // caller passed no callback.
    DealerFixture f({ fiveCards });
    const auto deal = f.dealer.deal(QStringLiteral("Dinner"), QString(), 3, true);
    ASSERT_TRUE(deal);
    EXPECT_EQ(deal->cards.size(), 3);
    const AIRequest& sent = f.provider->calls[0].request;
    EXPECT_EQ(sent.maxTokens, 4600);
    EXPECT_TRUE(sent.webSearch);
    EXPECT_TRUE(sent.user.endsWith(Prompts::dealTask(3) + Prompts::webInstructions()));
    EXPECT_TRUE(f.provider->calls[0].hadCallback);
}

TEST(Dealer, RetriesOnlyRateLimitsAndUnreadableRepliesAndOnlyOnce)
{
    struct Case {
        QList<Reply> replies;
        std::optional<AIError> error; // nothing: success
        size_t calls;
        int pauses;
    };
    // Only a rate limit is paused, by 2.5 s. An unreadable reply, or "{}", is retried at once. A
    // rate limit after an unreadable retry ends the deal with no pause. Offline and invalid-key
    // errors are never retried.
    const Case cases[] = {
        { { AIError::rateLimited(), AIError::rateLimited() }, AIError::rateLimited(), 2, 1 },
        { { AIError::rateLimited(), oneCardDeal }, std::nullopt, 2, 1 },
        { { AIError::unreadable(), QStringLiteral("{}") }, AIError::unreadable(), 2, 0 },
        { { QStringLiteral(R"({"cards": []})"), AIError::rateLimited() }, AIError::rateLimited(), 2, 0 },
        { { AIError::offline(), oneCardDeal }, AIError::offline(), 1, 0 },
        { { AIError::invalidKey(), oneCardDeal }, AIError::invalidKey(), 1, 0 },
    };
    for (const Case& c : cases) {
        DealerFixture f(c.replies);
        const auto deal = f.dealer.deal(QStringLiteral("Dinner"), QString(), 3, false);
        EXPECT_EQ(deal.hasValue(), !c.error.has_value());
        if (c.error && !deal) {
            EXPECT_EQ(deal.error(), *c.error);
        }
        EXPECT_EQ(f.provider->calls.size(), c.calls);
        EXPECT_EQ(f.pauses.asked.size(), c.pauses);
        if (c.pauses) {
            EXPECT_EQ(f.pauses.asked.first(), 2500ms);
        }
    }
}

TEST(Dealer, CancellingTheWaitEndsTheOperationWithoutARetry)
{
    DealerFixture f({ AIError::rateLimited(), oneCardDeal });
    // The wait reports it was not finished, so no second call is made and the error is cancelled.
    f.pauses.finish = false;
    const auto deal = f.dealer.deal(QStringLiteral("Dinner"), QString(), 3, false);
    ASSERT_FALSE(deal);
    EXPECT_EQ(deal.error(), AIError::cancelled());
    EXPECT_EQ(f.provider->calls.size(), 1u);

    // The real pause ends at once on a cancelled token.
    CancellationToken token;
    token.cancel();
    const auto start = std::chrono::steady_clock::now();
    // pauseFor returns false on an already-cancelled token. The 5 s bound checks that it did not
    // sleep the full 10 s.
    EXPECT_FALSE(pauseFor(10s, token));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
}

TEST(Dealer, GroundingResolvesCitedPagesOnly)
{
    const WebCitation page { QStringLiteral("https://www.example.com/a"), QStringLiteral("Example page"),
        QStringLiteral("Text."), std::nullopt, std::nullopt };
    DealerFixture cited({ oneCardDeal }, 0.4, { page });
    const auto deal = cited.dealer.deal(QStringLiteral("Dinner"), QString(), 3, false);
    ASSERT_TRUE(deal);
    ASSERT_EQ(deal->cards[0].webSources.size(), 1);
    EXPECT_EQ(deal->cards[0].webSources[0].url, page.url);
    EXPECT_EQ(deal->cards[0].sourceRefs.size(), 1);
}

TEST(Dealer, GroundingTakesTheFinalReceiptElseTheRequestsOwn)
{
    AIRequest request(QString(), QString(), QStringLiteral("deal"), {}, 10, 0.9);
    ContextReceipt own;
    own.tokenBudget = 8000;
    ContextReceipt final = own;
    final.estimatedTokens = 1234;
    GeneratedCard card;
    card.title = QStringLiteral("Card");
    card.sourceRefs = { SourceRef { QStringLiteral("https://a.com"), QString(), std::nullopt } };

    // A request without any receipt gives cards without one.
    EXPECT_FALSE(Dealer::grounded({ card }, request)[0].contextReceipt.has_value());
    request.setContextReceipt(own);
    // With both set, the receipt box's value wins over the request's own receipt, and it is copied
    // to every card.
    request.contextReceiptBox().set(final);
    const QList<GeneratedCard> grounded = Dealer::grounded({ card, card }, request);
    EXPECT_EQ(grounded[1].contextReceipt, final);
    // The card's source at a.com matches no citation, so no web source is attached.
    EXPECT_TRUE(grounded[0].webSources.isEmpty());
    request.contextReceiptBox().set(std::nullopt);
    // Clearing the box falls back to the request's own receipt. An empty card list stays empty.
    EXPECT_EQ(Dealer::grounded({ card }, request)[0].contextReceipt, own);
    EXPECT_TRUE(Dealer::grounded({}, request).isEmpty());
}

TEST(Dealer, LinkedPagesStageWorksOnTheSentCopyOnly)
{
    auto provider = std::make_shared<ScriptedProvider>(QList<Reply> { oneCardDeal });
    bool sawReceipt = true;
    const Dealer dealer(
        provider, DealerProfile::quill(), [](auto, auto&) { return true; },
        [&](AIRequest& request, std::optional<ContextReceipt>& receipt, const CancellationToken&) {
            request.user += QStringLiteral("\nEXCERPT");
            sawReceipt = receipt.has_value();
        });
    const auto deal = dealer.deal(QStringLiteral("Dinner"), QString(), 3, false);
    ASSERT_TRUE(deal);
    EXPECT_FALSE(sawReceipt);
    EXPECT_TRUE(provider->calls[0].request.user.endsWith(QStringLiteral("\nEXCERPT")));
    EXPECT_FALSE(provider->calls[0].request.contextReceiptBox().current().has_value());
    EXPECT_FALSE(deal->cards[0].contextReceipt.has_value());
}

} // namespace
} // namespace qh
