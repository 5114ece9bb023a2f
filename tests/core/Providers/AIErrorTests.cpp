/*
 * Checks AIError's wording and equality. Each factory case is paired with the headline, detail and
 * needsSettings flag it must produce. Equality must depend on both the case and every payload
 * string. The table test runs each row under a trace named by its headline, so a failure points at
 * the row that broke.
 */
#include "Providers/AIError.h"

#include "core/Providers/ProviderTestPrinters.h"

#include <gtest/gtest.h>

namespace qh {
namespace {

// One expected row: the error built by a factory, the exact headline and detail texts as UTF-8,
// and whether the error should send the person to Settings.
struct ErrorWords {
    AIError error;
    const char* headline;
    const char* detail;
    bool needsSettings;
};

TEST(AIError, EveryCaseHasItsWordsForThePerson)
{
    // A server error with an empty message falls back to a generic detail, while a non-empty
    // message becomes the detail unchanged. Cancelled is the one row with an empty detail.
    const ErrorWords cases[] = {
        { AIError::modelUnavailable("openai/gpt-x"), "That model isn't available",
            "openai/gpt-x couldn't be reached. Choose another model in Settings.", true },
        { AIError::server(""), "The model stumbled", "Try again in a moment.", false },
        { AIError::server("Upstream overloaded"), "The model stumbled", "Upstream overloaded", false },
        { AIError::notSignedIn("Codex", "Run `codex login` once in a terminal."), "Codex isn't signed in",
            "Run `codex login` once in a terminal.", true },
        { AIError::missingKey(), "Add a key to start dealing",
            "Quillhaven uses your own OpenRouter key. It stays in your keyring.", true },
        { AIError::invalidKey(), "That key didn't work", "Check the key in Settings → Model.", true },
        { AIError::noCredits(), "Your OpenRouter balance is empty",
            "Top up at https://openrouter.ai, then try again.", false },
        { AIError::rateLimited(), "The model needs a moment",
            "Too many requests at once. Try again in a few seconds.", false },
        { AIError::offline(), "You're offline",
            "Everything you've explored is still here. New cards need a connection.", false },
        { AIError::timeout(), "The model took too long", "Try again, or pick a faster model in Settings.",
            false },
        { AIError::unreadable(), "That card came back garbled",
            "Try again — it usually works the second time.", false },
        { AIError::cancelled(), "Cancelled", "", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.headline);
        // Some expected texts hold non-ASCII characters such as the arrow and the dash, so they
        // are decoded as UTF-8 before comparing.
        EXPECT_EQ(c.error.headline(), QString::fromUtf8(c.headline));
        EXPECT_EQ(c.error.detail(), QString::fromUtf8(c.detail));
        EXPECT_EQ(c.error.needsSettings(), c.needsSettings);
    }
}

TEST(AIError, NotSignedInUsesItsTextsUnchanged)
{
    // Leading and trailing blanks on both arguments must survive. The name is placed before the
    // headline's suffix and the hint becomes the detail, with no trimming.
    const AIError error = AIError::notSignedIn(" Gemini CLI", "  hint with spaces ");
    EXPECT_EQ(error.headline(), " Gemini CLI isn't signed in");
    EXPECT_EQ(error.detail(), "  hint with spaces ");
}

TEST(AIError, EqualOnlyForTheSameCaseAndPayload)
{
    // Payload comparison is case-sensitive. Two different cases carrying the same text, such as
    // server and modelUnavailable with m, still differ.
    EXPECT_EQ(AIError::server("busy"), AIError::server("busy"));
    EXPECT_NE(AIError::server("busy"), AIError::server("Busy"));
    EXPECT_NE(AIError::server("m"), AIError::modelUnavailable("m"));
    EXPECT_NE(AIError::notSignedIn("a", "b"), AIError::notSignedIn("a", "c"));
    EXPECT_EQ(AIError::cancelled(), AIError::cancelled());
    EXPECT_NE(AIError::cancelled(), AIError::timeout());
}

} // namespace
} // namespace qh
