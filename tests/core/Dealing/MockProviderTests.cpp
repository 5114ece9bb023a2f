/*
 * Checks MockProvider, which answers by the request's schema name with canned JSON, streams that
 * reply in growing prefixes with a pause after each, and can wait before answering. The pause
 * function is injected, so most tests record the durations asked for instead of sleeping. The last
 * test uses the default pause and stops the wait through a cancellation token.
 */
#include "Dealing/Prompts.h"
#include "support/MockProvider.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include <thread>

namespace qh {
namespace {

AIRequest requestNamed(const char* schemaName, const QString& user = QString())
{
    // Only the schema name and user text vary; the schema object is empty.
    return AIRequest(QStringLiteral("s"), user, QString::fromLatin1(schemaName), {}, 100, 0.9);
}

QJsonObject replyTo(const AIRequest& request)
{
    // Zero delay and a pause that always returns true, so the reply comes back at once.
    const MockProvider provider(0, [](auto, auto&) { return true; });
    const auto reply = provider.complete(request);
    EXPECT_TRUE(reply);
    return QJsonDocument::fromJson(reply.value().toUtf8()).object();
}

QStringList keysOf(const QJsonObject& object)
{
    QStringList keys = object.keys();
    keys.sort();
    return keys;
}

TEST(MockProvider, AnswersEachSchemaWithItsReplyShape)
{
    const QJsonObject deal = replyTo(requestNamed("deal"));
    EXPECT_EQ(deal.value(u"deckTitle").toString(), QStringLiteral("Neighbors at the table"));
    EXPECT_EQ(deal.value(u"cards").toArray().size(), 3);

    const QJsonArray synthesis = replyTo(requestNamed("synthesis")).value(u"cards").toArray();
    ASSERT_EQ(synthesis.size(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(synthesis[i].toObject().value(u"kicker").toString(), Prompts::synthesisKickers()[i]);

    EXPECT_EQ(replyTo(requestNamed("card")).value(u"cards").toArray().size(), 1);
    EXPECT_EQ(replyTo(requestNamed("doors")).value(u"doors").toArray().size(), 3);
    EXPECT_EQ(keysOf(replyTo(requestNamed("text"))), (QStringList { "sources", "text" }));
    EXPECT_EQ(keysOf(replyTo(requestNamed("landing"))), (QStringList { "kind", "markdown", "title" }));

    // Each deal card has all eight keys. "source" is a string only on evidence cards, and every
    // title comes from MockProvider::titles().
    for (const QJsonValue& card : deal.value(u"cards").toArray()) {
        const QJsonObject object = card.toObject();
        EXPECT_EQ(keysOf(object),
            (QStringList { "body", "doors", "ends", "kicker", "source", "sources", "title", "type" }));
        EXPECT_EQ(object.value(u"source").isString(), object.value(u"type").toString() == u"evidence");
        EXPECT_TRUE(MockProvider::titles().contains(object.value(u"title").toString()));
    }
}

TEST(MockProvider, BridgeNamesTheFirstAndLastBracketedSerials)
{
    // [c3], [c8] and [c5] are bracketed and c7 is not, so from is c3 and to is c5, and the middle
    // serial is skipped.
    const QJsonObject found = replyTo(requestNamed("bridge", QStringLiteral("[c3] a [c8] b [c5] c7")));
    EXPECT_TRUE(found.value(u"found").toBool());
    EXPECT_EQ(found.value(u"from").toString(), QStringLiteral("c3"));
    EXPECT_EQ(found.value(u"to").toString(), QStringLiteral("c5"));
    // A single bracketed serial makes no pair, so found is false and cards is empty.
    const QJsonObject missing = replyTo(requestNamed("bridge", QStringLiteral("only [c3]")));
    EXPECT_FALSE(missing.value(u"found").toBool());
    EXPECT_TRUE(missing.value(u"cards").toArray().isEmpty());
}

TEST(MockProvider, StreamsGrowingPrefixesAndPausesAfterEach)
{
    int pauses = 0;
    const MockProvider provider(0, [&](std::chrono::nanoseconds d, auto&) {
        EXPECT_EQ(d, std::chrono::milliseconds(40));
        ++pauses;
        return true;
    });
    QList<QString> partials;
    const auto reply = provider.complete(
        requestNamed("deal"), [&](const QString& text) { partials.append(text); }, CancellationToken::none());
    ASSERT_TRUE(reply);
    const qsizetype n = reply->size(); // the sample replies are one code unit per character
    ASSERT_GE(n, 192);
    // Prefixes grow by n / 24 code units, giving ceil(n / (n / 24)) of them. For example, n = 200
    // gives steps of 8 and 25 partials, the last being the whole reply. Requiring n ≥ 192 keeps
    // the step at 8 or more.
    EXPECT_EQ(partials.size(), (n + n / 24 - 1) / (n / 24));
    EXPECT_EQ(pauses, partials.size());
    EXPECT_EQ(partials.first(), reply->left(n / 24));
    EXPECT_EQ(partials.last(), *reply);
}

TEST(MockProvider, DelayWaitsAndCancellationStopsIt)
{
    QList<std::chrono::nanoseconds> asked;
    // A delay of 0.25 reaches the pause as one 250 ms wait. No partial callback is given, so no
    // streaming pauses follow.
    const MockProvider delayed(0.25, [&](std::chrono::nanoseconds d, auto&) {
        asked.append(d);
        return true;
    });
    EXPECT_TRUE(delayed.complete(requestNamed("doors")));
    EXPECT_EQ(asked, (QList<std::chrono::nanoseconds> { std::chrono::milliseconds(250) }));

    // A five-unit delay with the default pause. The token is cancelled after 20 ms, and the call
    // must return a cancelled error well within the patient limit.
    const MockProvider real(5);
    CancellationToken token;
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        token.cancel();
    });
    const auto start = std::chrono::steady_clock::now();
    const auto reply = real.complete(requestNamed("deal"), PartialTextCallback(), token);
    canceller.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, test::patient(std::chrono::seconds(4)));
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error(), AIError::cancelled());
}

} // namespace
} // namespace qh
