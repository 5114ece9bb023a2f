/*
 * Checks ProviderConfig's defaults, its field-by-field equality, the parsing and JSON encoding of
 * its kind, and how it joins a path onto a base URL. Each case builds configurations directly and
 * compares fields or results, with no state shared between cases.
 */
#include "Providers/ProviderConfig.h"
#include "Support/Json.h"

#include <gtest/gtest.h>

namespace qh {
namespace {

TEST(ProviderConfig, StartsWithLowEffortAndNoFallbacks)
{
    for (const auto kind : ProviderConfig::allKinds()) {
        // Every kind gets the same defaults, even with no API key and a local base URL.
        const ProviderConfig config(kind, QUrl("http://127.0.0.1:1234/v1"), std::nullopt, "m");
        EXPECT_EQ(config.reasoningEffort, "low");
        EXPECT_TRUE(config.fallbackModels.isEmpty());
    }
}

TEST(ProviderConfig, EqualityComparesEveryFieldInOrder)
{
    ProviderConfig a(ProviderConfig::Kind::OpenRouter, ProviderConfig::openRouterBase(), "k", "m");
    a.fallbackModels = { "b", "c" };
    ProviderConfig b = a;
    EXPECT_EQ(a, b);
    // The same models in swapped order compare unequal, so the order of fallbackModels counts.
    b.fallbackModels = { "c", "b" };
    EXPECT_NE(a, b);

    ProviderConfig absentKey = a;
    absentKey.apiKey = std::nullopt;
    ProviderConfig emptyKey = a;
    emptyKey.apiKey = QString();
    // Equality tells a missing key (std::nullopt) from a key that is present but empty.
    EXPECT_NE(absentKey, emptyKey);
}

TEST(ProviderConfig, KindAcceptsOnlyItsExactWords)
{
    EXPECT_EQ(ProviderConfig::kindFromRawValue(u"openRouter"), ProviderConfig::Kind::OpenRouter);
    EXPECT_EQ(ProviderConfig::kindFromRawValue(u"custom"), ProviderConfig::Kind::Custom);
    // Matching is case-sensitive, and the empty word yields no kind.
    for (const auto* word : { u"OpenRouter", u"openrouter", u"Custom", u"" })
        EXPECT_FALSE(ProviderConfig::kindFromRawValue(QStringView(word)).has_value());
    // Exactly two kinds, in this order, so the loop in the first case covers both.
    EXPECT_EQ(ProviderConfig::allKinds(),
        (QList<ProviderConfig::Kind> { ProviderConfig::Kind::OpenRouter, ProviderConfig::Kind::Custom }));
}

TEST(ProviderConfig, KindTravelsAsItsWordInJson)
{
    EXPECT_EQ(Json::encodeValue(ProviderConfig::Kind::Custom)->toString(), "custom");
    EXPECT_EQ(
        *Json::decodeValue<ProviderConfig::Kind>(QJsonValue("openRouter")), ProviderConfig::Kind::OpenRouter);
    EXPECT_FALSE(Json::decodeValue<ProviderConfig::Kind>(QJsonValue("OpenRouter")).hasValue());
}

TEST(ProviderConfig, AppendsPathComponentsAfterExactlyOneSlash)
{
    EXPECT_EQ(ProviderConfig::appendingPath(ProviderConfig::openRouterBase(), "models").toString(),
        "https://openrouter.ai/api/v1/models");
    // A base ending in a slash gets no second slash, and a base with no path gets exactly one.
    EXPECT_EQ(ProviderConfig::appendingPath(QUrl("http://127.0.0.1:8080/v1/"), "chat/completions").toString(),
        "http://127.0.0.1:8080/v1/chat/completions");
    EXPECT_EQ(ProviderConfig::appendingPath(QUrl("http://localhost:11434"), "chat/completions").toString(),
        "http://localhost:11434/chat/completions");
}

} // namespace
} // namespace qh
