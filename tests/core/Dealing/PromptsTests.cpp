/*
 * Pins the fixed prompt texts and JSON schemas to fixture bytes. Also checks how the system text,
 * the web search option, the token estimate, the provider overhead and the removal of supplied
 * documents are worked out.
 */
#include "Dealing/Prompts.h"
#include "core/FixtureFiles.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

namespace qh {
namespace {

TEST(Prompts, FixedTextsAreByteExact)
{
    EXPECT_EQ(Prompts::core().toUtf8(), test::fixtureBytes(QStringLiteral("dealing/prompts/core.txt")));
    EXPECT_EQ(Prompts::core().toUtf8().size(), 5106);
    EXPECT_EQ(Prompts::webInstructions().toUtf8(),
        test::fixtureBytes(QStringLiteral("dealing/prompts/web-instructions.txt")));
    EXPECT_EQ(Prompts::webInstructions().toUtf8().size(), 1843);
    EXPECT_EQ(Prompts::researchPass().toUtf8(),
        test::fixtureBytes(QStringLiteral("dealing/prompts/research-pass.txt")));
    EXPECT_EQ(Prompts::researchPass().toUtf8().size(), 872);
    EXPECT_TRUE(Prompts::core().contains(QString::fromUtf8("25\u201380 words")));
}

TEST(Prompts, SystemTextNamesTheLensInCapitalsAfterTheCoreRules)
{
    const DealerProfile& quill = DealerProfile::quill();
    EXPECT_EQ(Prompts::system(quill),
        Prompts::core() + QString::fromUtf8("\n\nYOUR DEALER \u2014 QUILL\n") + quill.instructions);
    // With no profile given, the system text is the Quill one.
    EXPECT_EQ(Prompts::system(), Prompts::system(quill));

    DealerProfile bare = quill;
    bare.name = QStringLiteral("Straße");
    bare.instructions.clear();
    // The name is upper-cased with full case mapping, so ß becomes SS. Empty instructions leave
    // the dealer line last.
    EXPECT_TRUE(Prompts::system(bare).endsWith(QString::fromUtf8("\u2014 STRASSE\n")));
}

TEST(Prompts, WebSearchAddsTokensAndInstructions)
{
    AIRequest request(QStringLiteral("s"), QStringLiteral("u"), QStringLiteral("deal"), {}, 4000, 0.9);
    // withWeb raises maxTokens by 600 and appends the web instructions. The copy shares its
    // citation list with the original, which the equal addresses show.
    const AIRequest web = Prompts::withWeb(request);
    EXPECT_TRUE(web.webSearch);
    EXPECT_EQ(web.maxTokens, 4600);
    EXPECT_EQ(web.user, QStringLiteral("u") + Prompts::webInstructions());
    EXPECT_TRUE(web.user.endsWith(QStringLiteral("Apply all normal length limits.")));
    EXPECT_EQ(&web.citations(), &request.citations());
}

TEST(Prompts, ProviderOverheadCountsTheSchemaDescription)
{
    const QString fallback = Prompts::jsonFallback(QStringLiteral("{}"));
    EXPECT_TRUE(fallback.startsWith(QStringLiteral(
        "Respond with exactly one valid JSON object matching this JSON schema:\n{}\nNo prose")));
    // The fallback is a 70-byte lead-in, the schema and a 304-byte tail, so the "{}" schema gives
    // 376 bytes.
    EXPECT_EQ(fallback.toUtf8().size(), 70 + 2 + 304);
    // "\n\n" plus the fallback: 378 bytes, 126 tokens, and 32 more.
    EXPECT_EQ(Prompts::providerOverhead(QJsonObject()), 158);
    const int cardsJson = int(test::fixtureBytes(QStringLiteral("dealing/schemas/cards.json")).size());
    // Same rule: the bytes of "\n\n", lead-in, compact schema and tail, divided by 3 and rounded
    // up, plus 32.
    EXPECT_EQ(Prompts::providerOverhead(Prompts::cardsSchema()), (2 + 70 + cardsJson + 304 + 2) / 3 + 32);
}

TEST(Prompts, TokenEstimateRoundsUpWithAFloorOfOne)
{
    // Tokens are UTF-8 bytes divided by 3, rounded up, with a floor of 1. So "" and "abc" give 1,
    // "abcd" gives 2, and two em dashes (6 bytes) give 2.
    EXPECT_EQ(Prompts::estimatedTokens(QString()), 1);
    EXPECT_EQ(Prompts::estimatedTokens(QStringLiteral("abc")), 1);
    EXPECT_EQ(Prompts::estimatedTokens(QStringLiteral("abcd")), 2);
    EXPECT_EQ(Prompts::estimatedTokens(QString::fromUtf8("\u2014\u2014")), 2);
}

TEST(Prompts, SuppliedDocumentsAreTakenOut)
{
    const QString dash = QString::fromUtf8("\u2014");
    struct Case {
        QString text;
        QString expected;
    };
    // A closed SOURCE DOCUMENT, SOURCE EXCERPT or SUPPORTING SOURCE block, including any link
    // inside it, becomes one space. A block that is never closed, or one opened with a hyphen
    // instead of an em dash, is left as it is.
    const Case cases[] = {
        { QStringLiteral("a SOURCE DOCUMENT %1 x\nhttps://a.com\n(end of source) between SOURCE EXCERPT %1 y "
                         "(end of source) z")
                .arg(dash),
            QStringLiteral("a   between   z") },
        { QStringLiteral("a SOURCE EXCERPT %1 never closed https://b.com").arg(dash),
            QStringLiteral("a SOURCE EXCERPT %1 never closed https://b.com").arg(dash) },
        { QStringLiteral("SUPPORTING SOURCE: q (end of supporting source)\nkept"),
            QStringLiteral(" \nkept") },
        { QStringLiteral("SOURCE DOCUMENT - wrong dash (end of source)"),
            QStringLiteral("SOURCE DOCUMENT - wrong dash (end of source)") },
    };
    for (const Case& c : cases)
        EXPECT_EQ(Prompts::withoutSuppliedDocuments(c.text), c.expected) << c.text.toStdString();
}

TEST(Schemas, MatchTheirGoldenFormsAndAreFreshOnEachRead)
{
    const std::pair<const char*, QJsonObject (*)()> schemas[] = {
        { "cards", Prompts::cardsSchema },
        { "doors", Prompts::doorsSchema },
        { "text", Prompts::textSchema },
        { "landing", Prompts::landingSchema },
        { "bridge", Prompts::bridgeSchema },
    };
    for (const auto& [name, make] : schemas) {
        EXPECT_EQ(QJsonDocument(make()).toJson(QJsonDocument::Compact),
            test::fixtureBytes(QStringLiteral("dealing/schemas/%1.json").arg(QLatin1String(name))))
            << name;
    }
    // Changing a returned schema leaves the next one returned untouched.
    QJsonObject changed = Prompts::cardsSchema();
    changed.remove(QStringLiteral("required"));
    EXPECT_TRUE(Prompts::cardsSchema().contains(QStringLiteral("required")));
}

} // namespace
} // namespace qh
