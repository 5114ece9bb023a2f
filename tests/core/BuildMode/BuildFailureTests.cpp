#include "BuildMode/BuildFailure.h"

#include <gtest/gtest.h>

namespace qh {
namespace {

TEST(BuildFailure, ExplainTakesTheFirstRowThatMatches)
{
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
        { "at line 4012: boom", AgentKind::Codex, "Codex isn't signed in.",
            agentSignInHint(AgentKind::Codex) },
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

TEST(BuildFailure, LostSessionIgnoresCase)
{
    EXPECT_TRUE(BuildFailure::lostSession(QStringLiteral("Error: No Conversation Found with id x")));
    EXPECT_TRUE(BuildFailure::lostSession(QStringLiteral("\nFAILED TO RESUME")));
    EXPECT_FALSE(BuildFailure::lostSession(QStringLiteral("session ended")));
}

TEST(BuildFailure, DetailKeepsWhatWasNotShown)
{
    const QString longOutput = QString(1000, QLatin1Char('a')) + QString(4000, QLatin1Char('b'));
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
