/*
 * Tests how stored enumerations read words. CardKind has a strict lookup and a loose one that
 * ignores case, trims spaces and maps synonyms, and its JSON decode reads loosely but writes back
 * the canonical word. The tolerant enums map unknown words to a fallback value, so for them only
 * JSON values that are not text make a decode fail.
 */
#include "Model/CardKind.h"
#include "Model/CardOrigin.h"
#include "Model/LinkKind.h"
#include "Model/SourceDoc.h"
#include "Support/Json.h"

#include <gtest/gtest.h>

namespace qh {
namespace {

// Shorthand that names the enum being decoded from a single JSON value.
template<class E>
Expected<E, JsonError> decodeWord(const QJsonValue& value)
{
    return Json::decodeValue<E>(value);
}

TEST(CardKind, LooseMappingLowersTrimsAndKnowsSynonyms)
{
    struct Case {
        QString text;
        CardKind kind;
    };
    // Loose mapping ignores case and surrounding space separators, maps synonyms such as risk to
    // Counterpoint and aha or insight to Realization, and gives Idea for anything it cannot match,
    // empty text included.
    const Case cases[] = {
        { QStringLiteral("  Question\t"), CardKind::Question },
        { QStringLiteral("RISK"), CardKind::Counterpoint },
        { QStringLiteral("Aha"), CardKind::Realization },
        { QStringLiteral("Insight"), CardKind::Realization },
        { QStringLiteral("proposal"), CardKind::Decision },
        { QStringLiteral("data"), CardKind::Evidence },
        { QStringLiteral("rule"), CardKind::Constraint },
        { QStringLiteral("\u00A0evidence\u2003"), CardKind::Evidence }, // space separators trim
        { QStringLiteral("question\n"), CardKind::Idea }, // line breaks stay, so nothing matches
        { QStringLiteral("\nrisk"), CardKind::Idea },
        { QString(), CardKind::Idea },
        { QStringLiteral("insights"), CardKind::Idea }, // no partial matches
        { QStringLiteral("counter point"), CardKind::Idea },
    };
    for (const Case& c : cases)
        EXPECT_EQ(cardKindFromLoose(c.text), c.kind) << c.text.toStdString();
}

TEST(CardKind, ExactLookupIsCaseSensitiveButStoredWordsReadLoosely)
{
    // cardKindFromWord matches only the exact lower-case stored word and returns nullopt for
    // anything else, even where loose reading would succeed.
    EXPECT_EQ(cardKindFromWord(u"Idea"), std::nullopt);
    EXPECT_EQ(cardKindFromWord(u"idea"), CardKind::Idea);
    EXPECT_EQ(cardKindFromLoose(u"Idea"), CardKind::Idea);

    auto decoded = decodeWord<CardKind>(QStringLiteral("Insight"));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, CardKind::Realization);
    EXPECT_EQ(Json::encodeValue(*decoded)->toString(), QStringLiteral("realization"));
    // A number or a null is not text, so the decode fails instead of falling back to Idea.
    EXPECT_FALSE(decodeWord<CardKind>(7));
    EXPECT_FALSE(decodeWord<CardKind>(QJsonValue::Null));

    // Every kind encodes to a word that decodes back to that same kind.
    for (CardKind kind : allCardKinds)
        EXPECT_EQ(*decodeWord<CardKind>(Json::encodeValue(kind).value()), kind);
}

// Every word of a tolerant enumeration round-trips, unknown words fall back, and a
// value that is not text stays an error.
template<class E>
void expectTolerant(
    std::span<const std::pair<E, const char*>> words, E fallback, std::initializer_list<const char*> unknown)
{
    // Each listed pair must hold both ways: the value encodes to exactly that word, and the word
    // decodes to that value.
    for (const auto& [value, word] : words) {
        EXPECT_EQ(Json::encodeValue(value)->toString(), QLatin1StringView(word));
        EXPECT_EQ(*decodeWord<E>(QString::fromLatin1(word)), value) << word;
    }
    // Unknown words, including ones that differ only by case or a leading space, and empty text,
    // decode to the fallback without error.
    for (const char* word : unknown)
        EXPECT_EQ(*decodeWord<E>(QString::fromUtf8(word)), fallback) << word;
    for (const QJsonValue& notText :
        { QJsonValue(3), QJsonValue(true), QJsonValue(QJsonArray()), QJsonValue(QJsonValue::Null) })
        EXPECT_FALSE(decodeWord<E>(notText));
}

TEST(TolerantEnums, UnknownWordsFallBackAndOtherValuesFail)
{
    // Each enum supplies its own word table and fallback: origin falls back to Ai, link kind to
    // User, and source document kind to Text.
    expectTolerant<CardOrigin>(cardOriginWords, CardOrigin::Ai, { "robot", "User", " user", "" });
    expectTolerant<LinkKind>(linkKindWords, LinkKind::User, { "Bridge", "related" });
    expectTolerant<SourceDoc::Kind>(sourceDocKindWords, SourceDoc::Kind::Text, { "html", "PDF" });
}

} // namespace
} // namespace qh
