/*
 * Checks how ChatFailureMapper turns a failed chat reply or a network error into an AIError for an
 * OpenRouter or custom endpoint. mapReply takes the HTTP status, the parsed body or none, and
 * whether structured output was asked for. It returns a ChatFailure that either flags a refusal of
 * structured output or carries an error. The table rows run one by one under SCOPED_TRACE. Further
 * tests cover cutting long messages, sorting network errors by whether the endpoint is local, and
 * the diagnostic line written to stderr under an environment variable.
 */
#include "Providers/ChatFailureMapper.h"

#include "core/Providers/ProviderTestPrinters.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

namespace qh {
namespace {

// Every mapper built from this config carries this key and model, so rows expect the key shown as
// [key] and model errors naming m/one, whatever model the message itself names.
ProviderConfig openRouter()
{
    return ProviderConfig(
        ProviderConfig::Kind::OpenRouter, ProviderConfig::openRouterBase(), "sk-or-secret", "m/one");
}

std::optional<QJsonObject> json(const char* text)
{
    // An empty literal stands for a reply with no body; any other text that is not a JSON object,
    // such as "not json", parses to an empty object instead.
    if (!*text)
        return std::nullopt;
    return QJsonDocument::fromJson(text).object();
}

struct ReplyCase {
    int status;
    const char* body;
    bool structured;
    std::optional<AIError> expected; // nothing: a refusal of structured output
};

TEST(ChatFailureMapper, MapsStatusesAndErrorObjects)
{
    // A 300-character message, used after the table to show that messages are cut to their first
    // 160 characters.
    const QString long300(300, u'x');
    const QByteArray longBody = R"({"error":{"message":")" + long300.toUtf8() + R"("}})";
    // Only 400, 404 and 422 count as refusals, and only when structured output was asked for. A
    // 500 stays a server error, and a 400 saying the model ID is invalid becomes modelUnavailable
    // even then. Non-string messages and bodies without one give an empty server message. A code
    // must be a whole number, so 402.0 counts, while 402.5 and the string "rate_limited" leave the
    // status in charge.
    const ReplyCase cases[] = {
        { 400, R"({"error":{"message":"Invalid response_format"}})", true, std::nullopt },
        { 400, R"({"error":{"message":"Invalid response_format"}})", false,
            AIError::server("Invalid response_format") },
        { 404, R"({"error":{"message":"No endpoints found that can handle the requested PARAMETERS"}})", true,
            std::nullopt },
        { 404, R"({"error":{"message":"No endpoints found that can handle the requested parameters"}})",
            false, AIError::modelUnavailable("m/one") },
        { 422, R"({"error":{"message":"json_schema unsupported"}})", true, std::nullopt },
        { 422, R"({"error":{"message":"unprocessable"}})", false, AIError::server("unprocessable") },
        { 500, R"({"error":{"message":"structured outputs broke"}})", true,
            AIError::server("structured outputs broke") },
        { 400, R"({"error":{"message":"x-ai/grok is not a valid model ID"}})", true,
            AIError::modelUnavailable("m/one") },
        { 400, R"({"error":{"message":"Bad request"}})", false, AIError::server("Bad request") },
        { 401, "", false, AIError::invalidKey() },
        { 403, "not json", false, AIError::invalidKey() },
        { 402, R"({"error":[]})", false, AIError::noCredits() },
        { 404, "", false, AIError::modelUnavailable("m/one") },
        { 408, "", false, AIError::timeout() },
        { 413, R"({"error":{"message":"Payload too large"}})", false, AIError::server("Payload too large") },
        { 429, "", false, AIError::rateLimited() },
        { 500, "", false, AIError::server("") },
        { 502, R"({"error":{"message":7}})", false, AIError::server("") },
        { 503, R"({"error":{"message":"Overloaded"}})", false, AIError::server("Overloaded") },
        { 504, "", false, AIError::timeout() },
        { 0, "", false, AIError::server("") },
        // The error's own code decides over the status.
        { 200, R"({"error":{"code":429,"message":"slow down"}})", false, AIError::rateLimited() },
        { 500, R"({"error":{"code":402.0}})", false, AIError::noCredits() },
        { 500, R"({"error":{"message":"boom"}})", false, AIError::server("boom") },
        { 401, R"({"error":{"code":"rate_limited"}})", false, AIError::invalidKey() },
        { 500, R"({"error":{"code":402.5}})", false, AIError::server("") },
        // The key never comes back to the person, even when a service echoes it.
        { 500, R"({"error":{"message":"Key sk-or-secret is revoked"}})", false,
            AIError::server("Key [key] is revoked") },
    };
    const ChatFailureMapper mapper(openRouter());
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.status << " " << c.body);
        const ChatFailure failure = mapper.mapReply(c.status, json(c.body), c.structured);
        // Both sides are checked: the refusal flag must be set exactly for rows with no expected
        // error, and the error is compared only when one is expected.
        EXPECT_EQ(failure.refusedStructuredOutput, !c.expected.has_value());
        if (c.expected) {
            EXPECT_EQ(failure.error, *c.expected);
        }
    }
    EXPECT_EQ(mapper.mapReply(500, QJsonDocument::fromJson(longBody).object(), false).error,
        AIError::server(long300.left(160)));
}

TEST(ChatFailureMapper, CutsLongMessagesBetweenCharacters)
{
    // 159 letters, then two flags of four UTF-16 units each. The expected payload keeps the whole
    // first flag and drops the second, so the cut does not land after 160 units, inside the first
    // flag.
    const QString flags = QString(159, u'a') + QStringLiteral("🇳🇴🇳🇴");
    QJsonObject body { { "error", QJsonObject { { "message", flags } } } };
    const AIError error = ChatFailureMapper(openRouter()).mapReply(500, body, false).error;
    EXPECT_EQ(error.payload(), QString(159, u'a') + QStringLiteral("🇳🇴"));
}

TEST(ChatFailureMapper, MapsNetworkErrorsByKindOfEndpoint)
{
    using E = QNetworkReply::NetworkError;
    // A Custom config with a loopback URL and no key; its host decides the wording of connection
    // failures.
    ProviderConfig custom(
        ProviderConfig::Kind::Custom, QUrl("http://localhost:11434/v1"), std::nullopt, "llama");
    const ChatFailureMapper local(custom);
    const ChatFailureMapper remote(openRouter());
    // Refused and unknown-host errors on this endpoint name the host and ask whether it is
    // running, while the same errors on OpenRouter mean offline.
    EXPECT_EQ(local.mapNetworkError(E::ConnectionRefusedError, "refused"),
        AIError::server("Couldn't reach localhost. Is it running?"));
    EXPECT_EQ(local.mapNetworkError(E::HostNotFoundError, "not found"),
        AIError::server("Couldn't reach localhost. Is it running?"));
    EXPECT_EQ(remote.mapNetworkError(E::ConnectionRefusedError, "refused"), AIError::offline());
    EXPECT_EQ(remote.mapNetworkError(E::HostNotFoundError, "not found"), AIError::offline());
    // A closed connection counts as offline even for the local endpoint, so only refusal and
    // unknown host get the host-naming message.
    EXPECT_EQ(local.mapNetworkError(E::RemoteHostClosedError, "closed"), AIError::offline());
    EXPECT_EQ(remote.mapNetworkError(E::TimeoutError, "slow"), AIError::timeout());
    EXPECT_EQ(remote.mapNetworkError(E::OperationCanceledError, "stop"), AIError::cancelled());
    // An error with no special meaning passes its text through as a server message.
    EXPECT_EQ(remote.mapNetworkError(E::SslHandshakeFailedError, "bad certificate"),
        AIError::server("bad certificate"));

    // A URL without a host falls back to naming "your endpoint".
    custom.baseURL = QUrl("unix:socket");
    EXPECT_EQ(ChatFailureMapper(custom).mapNetworkError(E::ConnectionRefusedError, "refused"),
        AIError::server("Couldn't reach your endpoint. Is it running?"));
}

TEST(ChatFailureMapper, WritesTheDiagnosticLineOnlyWhenAskedWithOne)
{
    const ChatFailureMapper mapper(openRouter());
    const auto body = json(R"({"error":{"code":429,"message":"sk-or-secret slow"}})");
    // Only the exact value "1" turns the line on; "true", "yes" and "2" must write nothing.
    for (const auto* setting : { "true", "yes", "2", "1" }) {
        qputenv("QUILLHAVEN_DEBUG_AI", setting);
        testing::internal::CaptureStderr();
        // The line shows the error object's own code, 429, rather than the status 400, and prints
        // the body compactly with the key replaced; a missing body prints as {}.
        mapper.mapReply(400, body, true);
        mapper.mapReply(500, std::nullopt, false);
        const std::string written = testing::internal::GetCapturedStderr();
        const std::string expected = std::string(setting) == "1"
            ? "AI ERROR 429: {\"error\":{\"code\":429,\"message\":\"[key] slow\"}}\nAI ERROR 500: {}\n"
            : "";
        EXPECT_EQ(written, expected) << setting;
    }
    // Cleared so later tests run without the diagnostic line.
    qunsetenv("QUILLHAVEN_DEBUG_AI");
}

} // namespace
} // namespace qh
