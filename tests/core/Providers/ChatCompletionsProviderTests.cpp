/*
 * Tests ChatCompletionsProvider against a loopback HTTP server that replays queued replies in
 * order and records every request. The cases compare the body written for the OpenRouter kind with
 * that for a custom endpoint. They also cover the one retry as a plain request when structured
 * output is refused, the mapping of statuses and error bodies to AIError, event-stream parsing
 * with throttled partial text, cancellation and timeouts, when the key may be sent, redirects, and
 * use from several threads. Each call runs through onWorker, off the test thread.
 * ChatRequestWriter's choice of fallback models is checked last.
 */
#include "Providers/ChatCompletionsProvider.h"

#include "Providers/ChatRequestWriter.h"
#include "core/Providers/LoopbackHttpServer.h"
#include "core/Providers/ProviderTestPrinters.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>

#include <future>
#include <thread>

namespace qh {
namespace {

using namespace std::chrono_literals;
using test::LoopbackHttpServer;
using test::onWorker;
using test::ScriptedReply;

// A schema with one required string field. It reappears in response_format and, with its keys
// sorted, in the retry's system prompt.
const QJsonObject cardSchema {
    { "type", "object" },
    { "required", QJsonArray { "title" } },
    { "properties", QJsonObject { { "title", QJsonObject { { "type", "string" } } } } },
};

AIRequest dealRequest()
{
    // The body checks show the schema name as "deal" and the temperature as 0.5. 4000 reaches a
    // custom endpoint's max_tokens unchanged, while the OpenRouter body with reasoning effort
    // medium carries 7000.
    return AIRequest("You deal cards.", "A starting thought", "deal", cardSchema, 4000, 0.5);
}

QByteArray reply(const QString& content)
{
    // A whole, non-streamed reply with one choice whose message content is the given text.
    const QJsonObject message { { "role", "assistant" }, { "content", content } };
    return QJsonDocument(QJsonObject { { "choices", QJsonArray { QJsonObject { { "message", message } } } } })
        .toJson(QJsonDocument::Compact);
}

QByteArray deltaEvent(const QString& piece)
{
    // One server-sent event carrying a content delta, ended by its blank line.
    const QJsonObject delta { { "content", piece } };
    return "data: "
        + QJsonDocument(QJsonObject { { "choices", QJsonArray { QJsonObject { { "delta", delta } } } } })
              .toJson(QJsonDocument::Compact)
        + "\n\n";
}

QJsonObject bodyOf(const test::RecordedRequest& request)
{
    // Parses the recorded body; a body that isn't a JSON object gives an empty object.
    return QJsonDocument::fromJson(request.body).object();
}

class ChatCompletionsProviderTest : public testing::Test {
protected:
    ProviderConfig openRouterConfig() const
    {
        // The base has a path prefix and no trailing slash; appending chat/completions gives
        // /api/v1/chat/completions.
        return ProviderConfig(ProviderConfig::Kind::OpenRouter, server.url("/api/v1"), "sk-or-test", "m/one");
    }
    ProviderConfig customConfig() const
    {
        // The base has a trailing slash and there is no key. The path still comes out as
        // /v1/chat/completions, with no doubled slash.
        return ProviderConfig(ProviderConfig::Kind::Custom, server.url("/v1/"), std::nullopt, "llama");
    }
    // The later timeout tests show that the first limit bounds a stall in a streamed reply and the
    // second bounds the wait for a whole reply.
    ChatCompletionsProvider provider(ProviderConfig config, HttpLimits limits = { 5s, 20s }) const
    {
        return ChatCompletionsProvider(std::move(config), limits);
    }

    LoopbackHttpServer server;
};

TEST_F(ChatCompletionsProviderTest, SendsOpenRouterItsWholeRequest)
{
    server.enqueue(ScriptedReply::whole(200, reply("{\"title\":\"A\"}")));
    ProviderConfig config = openRouterConfig();
    config.reasoningEffort = "medium";
    // d is the third fallback and is left out of the models list below.
    config.fallbackModels = { "m/one", "b", "c", "d" };
    AIRequest request = dealRequest();
    request.webSearch = true;

    const auto text = onWorker([&] { return provider(config).complete(request); });
    ASSERT_TRUE(text.hasValue()) << text.error().detail().toStdString();
    EXPECT_EQ(*text, "{\"title\":\"A\"}");

    ASSERT_EQ(server.requests().size(), 1);
    const auto sent = server.requests().first();
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.path, "/api/v1/chat/completions");
    // The key travels as a bearer token next to a referer and a title header, and no cookie header
    // is sent.
    EXPECT_EQ(sent.headers.value("content-type"), "application/json");
    EXPECT_EQ(sent.headers.value("authorization"), "Bearer sk-or-test");
    EXPECT_EQ(sent.headers.value("http-referer"), "https://quillhaven.app");
    EXPECT_EQ(sent.headers.value("x-title"), "Quillhaven");
    EXPECT_FALSE(sent.headers.contains("cookie"));

    // models holds the model and at most two fallbacks. Web search becomes the web plugin,
    // reasoning effort is copied, and provider.require_parameters goes along with the strict
    // json_schema.
    const QJsonObject expected = QJsonDocument::fromJson(R"({
        "model": "m/one", "max_tokens": 7000, "temperature": 0.5,
        "reasoning": {"effort": "medium"},
        "models": ["m/one", "b", "c"],
        "plugins": [{"id": "web", "engine": "exa", "max_results": 5}],
        "response_format": {"type": "json_schema", "json_schema": {"name": "deal", "strict": true,
            "schema": {"type": "object", "required": ["title"], "properties": {"title": {"type": "string"}}}}},
        "provider": {"require_parameters": true},
        "messages": [{"role": "system", "content": "You deal cards."}, {"role": "user", "content": "A starting thought"}]
    })")
                                     .object();
    EXPECT_EQ(bodyOf(sent), expected);
}

TEST_F(ChatCompletionsProviderTest, SendsACustomEndpointOnlyThePlainRequest)
{
    // A custom endpoint with reasoning, fallbacks and web search all set still gets none of them.
    // It is sent no auth or title headers, because it has no key.
    server.enqueue(ScriptedReply::events({ deltaEvent("{}"), "data: [DONE]\n\n" }));
    ProviderConfig config = customConfig();
    config.reasoningEffort = "high";
    config.fallbackModels = { "b" };
    AIRequest request = dealRequest();
    request.webSearch = true;

    // Passing a partial-text callback selects the streamed form, so the body says stream true.
    const auto text = onWorker([&] { return provider(config).complete(request, [](const QString&) {}, {}); });
    ASSERT_TRUE(text.hasValue());

    const auto sent = server.requests().first();
    EXPECT_EQ(sent.path, "/v1/chat/completions");
    for (const char* header : { "authorization", "http-referer", "x-title" })
        EXPECT_FALSE(sent.headers.contains(header)) << header;
    const QJsonObject body = bodyOf(sent);
    EXPECT_EQ(body.value("max_tokens").toInt(), 4000);
    EXPECT_EQ(body.value("stream"), QJsonValue(true));
    // response_format is still sent, so structured output isn't limited to the OpenRouter kind.
    EXPECT_TRUE(body.contains("response_format"));
    for (const char* member : { "reasoning", "models", "plugins", "provider" })
        EXPECT_FALSE(body.contains(member)) << member;
}

TEST_F(ChatCompletionsProviderTest, FallsBackOnceToAPlainRequestWhenStructuredOutputIsRefused)
{
    const QByteArray refusal = R"({"error":{"code":400,"message":"response_format is not supported"}})";
    server.enqueue(ScriptedReply::whole(400, refusal));
    server.enqueue(ScriptedReply::whole(200, reply("{\"title\":\"B\"}")));
    const auto text = onWorker([&] { return provider(openRouterConfig()).complete(dealRequest()); });
    ASSERT_TRUE(text.hasValue());
    EXPECT_EQ(*text, "{\"title\":\"B\"}");

    const auto sent = server.requests();
    ASSERT_EQ(sent.size(), 2);
    // The retry drops response_format and provider and instead folds the schema, with its keys
    // sorted, into the system message after a blank line.
    const QJsonObject retry = bodyOf(sent[1]);
    EXPECT_FALSE(retry.contains("response_format"));
    EXPECT_FALSE(retry.contains("provider"));
    const QString system = retry.value("messages").toArray().first().toObject().value("content").toString();
    EXPECT_EQ(system,
        "You deal cards.\n\nRespond with exactly one valid JSON object matching this JSON schema:\n"
        R"({"properties":{"title":{"type":"string"}},"required":["title"],"type":"object"})"
        "\nNo prose outside the object, code fences, comments, trailing commas, extra keys, or internal "
        "reasoning. Use the schema's required fields, types, and null/empty values. Quote and escape strings "
        "correctly. Follow the TASK's counts and reference rules. Never invent a source or decision to "
        "satisfy a "
        "field.");

    // The plain attempt's own failure is final, even when it reads like another refusal.
    server.enqueue(ScriptedReply::whole(400, refusal));
    server.enqueue(ScriptedReply::whole(400, refusal));
    // With two refusals queued, the first triggers the plain retry, and the second is returned as
    // a server error without a third attempt. That makes four requests counting the first test's
    // two.
    const auto failed = onWorker([&] { return provider(openRouterConfig()).complete(dealRequest()); });
    EXPECT_EQ(failed.error(), AIError::server("response_format is not supported"));
    EXPECT_EQ(server.requests().size(), 4);
}

TEST_F(ChatCompletionsProviderTest, TurnsEveryFailedReplyIntoAnErrorForThePerson)
{
    struct Case {
        int status;
        QByteArray body;
        AIError expected;
    };
    const QByteArray busy = R"({"error":{"message":"Provider returned error"}})";
    // 401 and 403 are invalidKey, 402 is noCredits, 404 names the configured model, 408 and 504
    // are timeout, and 429 is rateLimited. Other statuses are a server error carrying the body's
    // message, or "" when the body isn't JSON. A 200 holding an error object maps by its code.
    // Empty content or a body that isn't JSON is unreadable.
    const Case cases[] = {
        { 400, busy, AIError::server("Provider returned error") },
        { 401, R"({"error":{"message":"No auth credentials found","code":401}})", AIError::invalidKey() },
        { 402, R"({"error":{"message":"Insufficient credits","code":402}})", AIError::noCredits() },
        { 403, "", AIError::invalidKey() },
        { 404, "", AIError::modelUnavailable("m/one") },
        { 408, "", AIError::timeout() },
        { 413, busy, AIError::server("Provider returned error") },
        { 429, "", AIError::rateLimited() },
        { 500, "<html>oops</html>", AIError::server("") },
        { 502, busy, AIError::server("Provider returned error") },
        { 503, busy, AIError::server("Provider returned error") },
        { 504, "", AIError::timeout() },
        { 200, R"({"error":{"message":"Rate limit exceeded","code":429}})", AIError::rateLimited() },
        { 200, R"({"choices":[{"message":{"content":""}}]})", AIError::unreadable() },
        { 200, "not json", AIError::unreadable() },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.status << " " << c.body.toStdString());
        // Each case runs once whole and once streamed, each time with its own queued reply.
        for (const bool streamed : { false, true }) {
            const bool plainBody = c.status == 200;
            server.enqueue(ScriptedReply::whole(c.status, c.body));
            const auto result = onWorker([&] {
                return streamed
                    ? provider(openRouterConfig()).complete(dealRequest(), [](const QString&) {}, {})
                    : provider(openRouterConfig()).complete(dealRequest());
            });
            ASSERT_FALSE(result.hasValue());
            // A streamed request answered with one JSON object instead of events has no text.
            EXPECT_EQ(result.error(), streamed && plainBody ? AIError::unreadable() : c.expected)
                << (streamed ? "streamed" : "whole");
        }
    }
}

TEST_F(ChatCompletionsProviderTest, StreamsPartialTextAndGathersCitations)
{
    // The cited event is split across two pieces, so the parser must join data that arrives
    // mid-event. The stream also opens with a comment line starting with a colon, and later events
    // end with \r\n\r\n.
    const QByteArray cited
        = R"(data: {"choices":[{"delta":{"content":"lo","annotations":[{"url_citation":{"url":"https://a.example","title":"A"}}]}}]})";
    server.enqueue(ScriptedReply::events({ ": OPENROUTER PROCESSING\n\n", deltaEvent("Hel") + cited.left(20),
        cited.mid(20) + "\r\n\r\n" + "data: [DONE]\r\n\r\n" }));
    const AIRequest request = dealRequest();
    QStringList partials;
    const auto text = onWorker([&] {
        return provider(openRouterConfig())
            .complete(request, [&](const QString& t) { partials.append(t); }, {});
    });
    ASSERT_TRUE(text.hasValue()) << text.error().detail().toStdString();
    EXPECT_EQ(*text, "Hello");
    // Partial text is the text gathered so far, not each piece. The annotation's citation is read
    // back through the const request after the call.
    EXPECT_EQ(partials, (QStringList { "Hel", "Hello" }));
    ASSERT_EQ(request.citations().all().size(), 1);
    EXPECT_EQ(request.citations().all().first().title, "A");
}

TEST_F(ChatCompletionsProviderTest, PartialTextComesAtMostOncePer50MillisecondsPlusTheEnd)
{
    QByteArray burst;
    // Two hundred one-character events go out in one piece, so they arrive nearly together.
    for (int i = 0; i < 200; ++i)
        burst += deltaEvent("w");
    server.enqueue(ScriptedReply::events({ burst, "data: [DONE]\n\n" }));
    QStringList partials;
    QElapsedTimer clock;
    clock.start();
    const auto text = onWorker([&] {
        return provider(openRouterConfig())
            .complete(dealRequest(), [&](const QString& t) { partials.append(t); }, {});
    });
    // Normally exactly the first piece and the end; a slow machine may earn a few more.
    const qint64 allowed = 2 + clock.elapsed() / 50;
    EXPECT_EQ(text.valueOr(QString()), QString(200, u'w'));
    ASSERT_GE(partials.size(), 2);
    // Allows one partial per 50 ms elapsed, plus the first and the final text; for example, 120 ms
    // elapsed allows 2 + 2 = 4.
    EXPECT_LE(partials.size(), allowed);
    EXPECT_EQ(partials.first(), "w");
    EXPECT_EQ(partials.last(), QString(200, u'w'));
}

TEST_F(ChatCompletionsProviderTest, ReadsStreamedErrorsAndEmptyStreams)
{
    // An error object arriving after some text maps by its code, so 402 is noCredits. An error
    // without a code is a server error with its message. An object typed "error" uses its message
    // even with \r\n separators. finish_reason "error" with no message is server(""). A stream of
    // only a comment and [DONE] is unreadable.
    server.enqueue(ScriptedReply::events({ deltaEvent("x"),
        R"(data: {"error":{"message":"No credits","code":402}})"
        "\n\n" }));
    server.enqueue(ScriptedReply::events({ R"(data: {"error":{"message":"Upstream died"}})"
                                           "\n\n" }));
    server.enqueue(ScriptedReply::events({ deltaEvent("x"),
        R"(data: {"object":"error","message":"Out of memory","code":400})"
        "\r\n\r\n" }));
    server.enqueue(ScriptedReply::events({ deltaEvent("x"),
        R"(data: {"choices":[{"index":0,"delta":{},"finish_reason":"error"}]})"
        "\n\n" }));
    server.enqueue(ScriptedReply::events({ ": keep-alive\n\n", "data: [DONE]\n\n" }));
    // Read no further than 64,000 bytes, the cut-off object then no longer parses.
    server.enqueue(
        ScriptedReply::whole(500, R"({"error":{"message":"x"},"pad":")" + QByteArray(100'000, 'p') + "\"}"));
    // The expected errors are in the order of the queued replies. The last is the 100,000-byte
    // body cut at 64,000 bytes, which no longer parses and so gives server("").
    const AIError expected[] = { AIError::noCredits(), AIError::server("Upstream died"),
        AIError::server("Out of memory"), AIError::server(""), AIError::unreadable(), AIError::server("") };
    for (const AIError& error : expected) {
        const auto result = onWorker(
            [&] { return provider(openRouterConfig()).complete(dealRequest(), [](const QString&) {}, {}); });
        EXPECT_EQ(result.error(), error);
    }
}

TEST_F(ChatCompletionsProviderTest, CancellingMidStreamEndsTheCallAsCancelled)
{
    ScriptedReply stalled = ScriptedReply::events({ deltaEvent("first") });
    stalled.pieces.removeLast(); // no closing chunk: the stream stays open
    stalled.holdOpen = true;
    server.enqueue(stalled);

    // The cancel waits until the first text has arrived, so it lands mid-stream.
    const CancellationToken token;
    std::promise<void> firstPiece;
    std::thread canceller([&] {
        firstPiece.get_future().wait();
        token.cancel();
    });
    bool signalled = false;
    const auto result = onWorker([&] {
        return provider(openRouterConfig(), { 10s, 30s })
            .complete(
                dealRequest(),
                [&](const QString&) {
                    // std::exchange lets only the first callback fulfil the promise, since a
                    // second set_value would throw.
                    if (!std::exchange(signalled, true))
                        firstPiece.set_value();
                },
                token);
    });
    canceller.join();
    EXPECT_EQ(result.error(), AIError::cancelled());
}

TEST_F(ChatCompletionsProviderTest, AStalledConnectionTimesOut)
{
    ScriptedReply stalled = ScriptedReply::events({ deltaEvent("first") });
    stalled.pieces.removeLast();
    stalled.holdOpen = true;
    server.enqueue(stalled);
    const auto streamed = onWorker([&] {
        // With a 200 ms first limit, the stream that stalls after its first piece times out.
        return provider(openRouterConfig(), { 200ms, 20s })
            .complete(dealRequest(), [](const QString&) {}, {});
    });
    EXPECT_EQ(streamed.error(), AIError::timeout());

    // A reply that sends nothing and stays open; the whole call's 300 ms limit ends it.
    ScriptedReply silent;
    silent.holdOpen = true;
    server.enqueue(silent);
    const auto whole = onWorker([&] {
        return provider(openRouterConfig(), { 20s, 300ms }).complete(dealRequest());
    });
    EXPECT_EQ(whole.error(), AIError::timeout());
}

TEST_F(ChatCompletionsProviderTest, TheEndMarkerEndsTheCallEvenIfTheConnectionStaysOpen)
{
    // Removing the closing chunk leaves [DONE] as the last piece. The call returns at [DONE]
    // without waiting for the server to close.
    ScriptedReply lingering = ScriptedReply::events({ deltaEvent("done"), "data: [DONE]\n\n" });
    lingering.pieces.removeLast();
    lingering.holdOpen = true;
    server.enqueue(lingering);
    const auto text = onWorker([&] {
        return provider(openRouterConfig(), { 10s, 30s }).complete(dealRequest(), [](const QString&) {}, {});
    });
    EXPECT_EQ(text.valueOr(QString()), "done");
}

TEST_F(ChatCompletionsProviderTest, CancelledBeforeStartingSendsNothing)
{
    const CancellationToken token;
    token.cancel();
    // The whole-reply form takes a token directly, and an already cancelled token ends the call
    // before any request is made.
    const auto result = onWorker([&] { return provider(openRouterConfig()).complete(dealRequest(), token); });
    EXPECT_EQ(result.error(), AIError::cancelled());
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(ChatCompletionsProviderTest, ANeededKeyThatIsMissingStopsBeforeSending)
{
    // For the OpenRouter kind, an absent key and an empty key both count as missing.
    for (const std::optional<QString>& key : { std::optional<QString>(), std::optional<QString>("") }) {
        ProviderConfig config = openRouterConfig();
        config.apiKey = key;
        EXPECT_EQ(onWorker([&] { return provider(config).complete(dealRequest()); }).error(),
            AIError::missingKey());
    }
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(ChatCompletionsProviderTest, NeverSendsTheKeyInTheClear)
{
    // The key may go over https, or over plain http to a loopback host: any 127.x address, ::1, or
    // localhost in any case. It may not go to a private network address, a name that merely begins
    // with localhost, another IPv6 address, or a non-http scheme.
    EXPECT_TRUE(ChatCompletionsProvider::mayCarryKey(QUrl("https://openrouter.ai/api/v1")));
    for (const char* local :
        { "http://127.0.0.1:1234", "http://127.8.9.10/v1", "http://[::1]:8080", "http://LocalHost" })
        EXPECT_TRUE(ChatCompletionsProvider::mayCarryKey(QUrl(local))) << local;
    for (const char* remote :
        { "http://192.168.1.5:11434/v1", "http://localhost.example.com", "http://[::2]", "ftp://127.0.0.1" })
        EXPECT_FALSE(ChatCompletionsProvider::mayCarryKey(QUrl(remote))) << remote;

    // A key bound for a plain-http remote host is refused; the error detail names the host but
    // never the key.
    ProviderConfig config(
        ProviderConfig::Kind::Custom, QUrl("http://192.0.2.7:8080/v1"), "secret-key", "llama");
    const auto result = onWorker([&] { return provider(config).complete(dealRequest()); });
    ASSERT_FALSE(result.hasValue());
    EXPECT_TRUE(result.error().detail().contains("192.0.2.7"));
    EXPECT_FALSE(result.error().detail().contains("secret-key"));
}

TEST_F(ChatCompletionsProviderTest, FollowsRedirectsOnlyWithinTheSameOrigin)
{
    // A 307 to another path on the same server is followed, and the bearer header is kept.
    server.enqueue(ScriptedReply::redirect(307, server.url("/v2/chat/completions")));
    server.enqueue(ScriptedReply::whole(200, reply("moved")));
    const auto moved = onWorker([&] { return provider(openRouterConfig()).complete(dealRequest()); });
    ASSERT_TRUE(moved.hasValue());
    EXPECT_EQ(*moved, "moved");
    ASSERT_EQ(server.requests().size(), 2);
    EXPECT_EQ(server.requests()[1].path, "/v2/chat/completions");
    EXPECT_EQ(server.requests()[1].headers.value("authorization"), "Bearer sk-or-test");

    // A second loopback server listens on another port, so it is a different origin. The redirect
    // to it isn't followed, and that server sees no request.
    LoopbackHttpServer elsewhere;
    elsewhere.enqueue(ScriptedReply::whole(200, reply("stolen")));
    server.enqueue(ScriptedReply::redirect(307, elsewhere.url("/chat/completions")));
    const auto refused = onWorker([&] { return provider(openRouterConfig()).complete(dealRequest()); });
    EXPECT_FALSE(refused.hasValue());
    EXPECT_TRUE(elsewhere.requests().isEmpty());
}

TEST_F(ChatCompletionsProviderTest, ReportsACustomServerThatIsNotRunning)
{
    quint16 closedPort = 0;
    {
        // The server is destroyed at the end of this block, leaving its port with nothing
        // listening.
        LoopbackHttpServer gone;
        closedPort = quint16(gone.url().port());
    }
    ProviderConfig config(ProviderConfig::Kind::Custom,
        QUrl(QStringLiteral("http://127.0.0.1:%1/v1").arg(closedPort)), std::nullopt, "llama");
    // A refused connection becomes a server error that names the host and asks whether it is
    // running.
    EXPECT_EQ(onWorker([&] { return provider(config).complete(dealRequest()); }).error(),
        AIError::server("Couldn't reach 127.0.0.1. Is it running?"));
}

TEST_F(ChatCompletionsProviderTest, PingSendsASmallStructuredRequest)
{
    server.enqueue(ScriptedReply::whole(200, reply("anything at all")));
    ProviderConfig config = openRouterConfig();
    config.reasoningEffort = "high";
    // ping is a whole request at temperature 0 with its own one-boolean schema. Any content counts
    // as success. With effort high it sends max_tokens 3020.
    EXPECT_TRUE(onWorker([&] { return provider(config).ping(); }).hasValue());
    const QJsonObject body = bodyOf(server.requests().first());
    EXPECT_EQ(body.value("max_tokens").toInt(), 3020);
    EXPECT_EQ(body.value("temperature").toDouble(), 0);
    EXPECT_FALSE(body.contains("stream"));
    EXPECT_EQ(body.value("response_format").toObject().value("json_schema").toObject().value("schema"),
        QJsonDocument::fromJson(R"({"type":"object","properties":{"ok":{"type":"boolean"}},)"
                                R"("required":["ok"],"additionalProperties":false})")
            .object());

    server.enqueue(ScriptedReply::whole(401, R"({"error":{"message":"User not found.","code":401}})"));
    // The status mapping applies to ping too, so a 401 is invalidKey.
    EXPECT_EQ(onWorker([&] { return provider(config).ping(); }).error(), AIError::invalidKey());
}

TEST_F(ChatCompletionsProviderTest, OneProviderServesCallsFromSeveralThreadsAtOnce)
{
    constexpr int calls = 6;
    for (int i = 0; i < calls; ++i)
        server.enqueue(ScriptedReply::events({ deltaEvent("same"), "data: [DONE]\n\n" }, 5ms));
    // One const provider is shared by six async calls. Each call gets its own queued reply, and
    // all six requests reach the server.
    const ChatCompletionsProvider shared = provider(openRouterConfig());
    std::vector<std::future<Expected<QString, AIError>>> results;
    for (int i = 0; i < calls; ++i) {
        results.push_back(std::async(std::launch::async, [&] {
            return shared.complete(
                dealRequest(), [](const QString&) {}, CancellationToken::none());
        }));
    }
    for (auto& result : results)
        EXPECT_EQ(result.get().valueOr(QString()), "same");
    EXPECT_EQ(server.requests().size(), calls);
}

TEST(ChatRequestWriter, PicksAtMostTwoFallbacksThatDifferFromTheModel)
{
    struct Case {
        QList<QString> fallbacks;
        std::optional<QList<QString>> models;
    };
    // A fallback equal to the model is skipped, and other repeats are kept. At most two follow the
    // model. When none is left the result is nullopt, so no models member is written.
    const Case cases[] = {
        { { "m", "b", "c", "d" }, QList<QString> { "m", "b", "c" } },
        { { "b", "b" }, QList<QString> { "m", "b", "b" } },
        { { "m", "m" }, std::nullopt },
        { {}, std::nullopt },
    };
    for (const auto& c : cases) {
        ProviderConfig config(ProviderConfig::Kind::OpenRouter, ProviderConfig::openRouterBase(), "k", "m");
        config.fallbackModels = c.fallbacks;
        EXPECT_EQ(ChatRequestWriter::modelsWithFallbacks(config), c.models);
    }
}

} // namespace
} // namespace qh
