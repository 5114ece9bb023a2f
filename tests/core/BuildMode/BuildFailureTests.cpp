/*
 * Tests the BuildFailure helpers. They turn an agent's error output into a message and a hint for
 * the person, tell when a resumed session has been lost, and build the detail text kept for a
 * failed run. Each test is a table of inputs and expected results, and SCOPED_TRACE makes a
 * failing row name itself.
 */
#include "BuildMode/BuildFailure.h"

#include <gtest/gtest.h>

namespace qh {
namespace {

TEST(BuildFailure, ExplainTakesTheFirstRowThatMatches)
{
    // In the quota row the text mentions both a quota and a timeout, and the usage-limit message
    // wins. Text with nothing recognisable becomes the generic error with the agent's name. A
    // plain sentence is capitalised and gets a period unless it already ends in punctuation, as
    // "file not found" and "nothing works!" show. With several lines, the line over eighteen words
    // is passed over and the short first line is used.
    const struct {
        const char* text;
        AgentKind agent;
        const char* message;
        std::optional<QString> hint;
    } cases[] = {
        { "Codex stopped with code 1.", AgentKind::Codex, "Codex stopped partway with an error.",
            QStringLiteral("Try again, or look at the details.") },
        { "Claude Code stopped with code 401.", AgentKind::ClaudeCode, "Claude Code isn't signed in.",
            agentSignInHint(AgentKind::ClaudeCode) },
        { "at line 4012: boom", AgentKind::Codex, "Codex stopped with an error.",
            QStringLiteral("Try again, or look at the details.") },
        { "QUOTA exceeded after timeout", AgentKind::Codex, "Codex hit its usage limit.",
            QStringLiteral("Wait a little, or check your plan, then try again.") },
        { "credit balance too low", AgentKind::Codex, "Out of credit for Codex.",
            QStringLiteral("Top up your account, then try again.") },
        { "model gpt-9 does not exist", AgentKind::Codex, "Codex doesn't know that model.",
            QStringLiteral("Clear the model in Settings \u25B8 Build to use its default.") },
        { "file not found", AgentKind::Codex, "File not found.", std::nullopt },
        { "Traceback (most recent call last):", AgentKind::Codex, "Codex stopped with an error.",
            QStringLiteral("Try again, or look at the details.") },
        { "ECONNRESET", AgentKind::Codex, "Codex lost its connection.",
            QStringLiteral("Check your internet, then try again.") },
        { "", AgentKind::Gemini, "Gemini CLI stopped with an error.",
            QStringLiteral("Try again, or look at the details.") },
        { "the disk is full\nthis is a very long trace line that has far more than eighteen words in it so "
          "that it is skipped by the walk up",
            AgentKind::Codex, "The disk is full.", std::nullopt },
        { "nothing works!", AgentKind::Codex, "Nothing works!", std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto explained = BuildFailure::explain(QString::fromUtf8(c.text), c.agent);
        EXPECT_EQ(explained.message, c.message);
        EXPECT_EQ(explained.hint, c.hint);
    }
}

// Status codes count where the agents print them, as whole numbers; the same digits in a
// request id, a port or a line number say nothing about the failure.
TEST(BuildFailure, StatusCodesCountOnlyWhereAgentsPrintThem)
{
    const QString signIn = QStringLiteral("Claude Code isn't signed in.");
    const QString limit = QStringLiteral("Claude Code hit its usage limit.");
    const QString busy = QStringLiteral("Claude Code's service is busy right now.");
    // The rows before the inline comment mark where codes count. Those places are: after "API
    // Error:", after "last status:", in a JSON code field, after "status code", in an HTTP status
    // line, and after "unexpected status". 429 reads as the usage limit, 401 as not signed in, and
    // 503, 529 and 500 as busy.
    const struct {
        const char* text;
        QString message;
    } cases[] = {
        { R"(API Error: 429 {"type":"error","error":{"type":"rate_limit_error"}})", limit },
        { "exceeded retry limit, last status: 429, request id: req_01HX4291QZ", limit },
        { R"([API Error: {"error":{"code":429,"status":"RESOURCE_EXHAUSTED"}}])", limit },
        { "Request failed with status code 401", signIn },
        { "HTTP/1.1 503 from upstream", busy },
        { R"(API Error: 529 {"type":"error"})", busy },
        { "unexpected status 503. Retrying", busy },
        { "Claude Code stopped with code 401.", signIn },
        // The digits inside other numbers and names.
        { R"(API Error: 500 {"type":"error","request_id":"req_01HX4291QZ"})", busy },
        { "API Error: 500 Internal error from http://127.0.0.1:24292/v1/messages", busy },
        { "API Error: 500 at the model service on port 24011", busy },
        { "Connection closed after 15030 ms", QStringLiteral("Connection closed after 15030 ms.") },
        { "Error: status 4290 from the proxy", QStringLiteral("Status 4290 from the proxy.") },
        { "Failed at line 401 of the script", QStringLiteral("Failed at line 401 of the script.") },
        { "error in session 1-529-7", QStringLiteral("Error in session 1-529-7.") },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(BuildFailure::explain(QString::fromUtf8(c.text), AgentKind::ClaudeCode).message, c.message);
    }
}

TEST(BuildFailure, LostSessionIgnoresCase)
{
    // Matching ignores case and leading newlines.
    EXPECT_TRUE(BuildFailure::lostSession(QStringLiteral("Error: No Conversation Found with id x")));
    EXPECT_TRUE(BuildFailure::lostSession(QStringLiteral("\nFAILED TO RESUME")));
    EXPECT_FALSE(BuildFailure::lostSession(QStringLiteral("session ended")));
}

TEST(BuildFailure, DetailKeepsWhatWasNotShown)
{
    // 1000 'a's followed by 4000 'b's. The expected detail keeps only the last 4000 characters
    // behind an ellipsis.
    const QString longOutput = QString(1000, QLatin1Char('a')) + QString(4000, QLatin1Char('b'));
    // Blank errors and exit code 0 give no detail. Code 2 gives "It exited with code 2." unless
    // the shown text already holds that sentence. A failure text that, once trimmed, is found in
    // the errors is dropped in favour of the trimmed errors. Otherwise the failure and the errors
    // are joined by a blank line.
    const struct {
        const char* name;
        std::optional<QString> failure;
        QString errors;
        std::optional<int> code;
        QString shown;
        std::optional<QString> detail;
    } cases[] = {
        { "nothing at all", std::nullopt, QStringLiteral(" \n"), 0, {}, std::nullopt },
        { "the exit code", std::nullopt, QStringLiteral(" \n"), 2, {},
            QStringLiteral("It exited with code 2.") },
        { "the exit code already shown", std::nullopt, {}, 2, QStringLiteral("x It exited with code 2. y"),
            std::nullopt },
        { "a failure repeated in the output", QStringLiteral(" boom "), QStringLiteral("trace\nboom\n"), 1,
            {}, QStringLiteral("trace\nboom") },
        { "both", QStringLiteral("bad"), QStringLiteral("trace"), 1, {}, QStringLiteral("bad\n\ntrace") },
        { "the end of a long output", std::nullopt, longOutput, 1, {},
            QString(QChar(0x2026)) + QString(4000, QLatin1Char('b')) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BuildFailure::detail(c.failure, c.errors, c.code, c.shown), c.detail);
    }
}

} // namespace
} // namespace qh
