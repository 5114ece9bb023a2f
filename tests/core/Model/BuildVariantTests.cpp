/*
 * Tests how BuildVariant labels, describes and encodes parallel "ways" and own-copy paths, and how
 * BuildAccess levels map to agents, stored words and display text. Variants come from make or from
 * ownCopy. Their label, brief line and JSON keys follow from the stored index, count and path
 * flag.
 */
#include "Model/BuildAccess.h"
#include "Model/BuildVariant.h"
#include "Support/Json.h"
#include "core/Model/BuildSamples.h"

#include <gtest/gtest.h>

namespace qh {
namespace {

using test::sampleId;

TEST(BuildVariant, WaysAndOwnCopiesAreLabelledAndBriefed)
{
    // Index 2 of count 3; the label shows the index plus one, giving "Way 3 of 3".
    const BuildVariant third = BuildVariant::make(
        sampleId(1), 2, 3, QStringLiteral("/w"), BuildVariant::directions().at(2), false);
    EXPECT_EQ(third.label(), QStringLiteral("Way 3 of 3"));
    EXPECT_EQ(third.briefLine(),
        QStringLiteral(
            "This is way 3 of 3, tried side by side in separate copies of the folder so the person "
            "can compare them and keep one. Take this approach: a bold, unexpected take that still "
            "does what was asked: the version nobody would think of first, clearly unlike the obvious "
            "one. Commit to it rather than hedging toward the obvious answer: the ways are only worth "
            "comparing if they really differ."));

    // An own copy is labelled separately and gets its own brief line, not the ways text.
    const BuildVariant own = BuildVariant::ownCopy(QStringLiteral("/w"));
    EXPECT_EQ(own.label(), QStringLiteral("Own copy"));
    EXPECT_EQ(own.briefLine(),
        QStringLiteral(
            "This path of the person's thinking has its own copy of the folder, as it was at this "
            "point: another path built different things in the main folder, and those changes aren't "
            "here. Build this path on its own terms."));
    // Each call to ownCopy makes a fresh group, so two own copies of the same folder never share
    // one.
    EXPECT_NE(BuildVariant::ownCopy(QStringLiteral("/w")).group, own.group);
}

TEST(BuildVariant, WritesItsFlagsOnlyWhenPresent)
{
    const BuildVariant way
        = BuildVariant::make(sampleId(1), 0, 3, QStringLiteral("/w"), QStringLiteral("d"), false);
    // A way made with false writes no path key; an own copy writes count 1, an empty direction and
    // "path":true.
    EXPECT_EQ(*Json::encode(way),
        QByteArray(
            R"({"base":"/w","count":3,"direction":"d","group":"00000000-0000-4000-8000-000000000001","index":0})"));

    BuildVariant own = BuildVariant::ownCopy(QStringLiteral("/w"));
    // The group is pinned so the expected text can contain a fixed id.
    own.group = sampleId(2);
    EXPECT_EQ(*Json::encode(own),
        QByteArray(R"({"base":"/w","count":1,"direction":"","group":"00000000-0000-4000-8000-000000000002",)"
                   R"("index":0,"path":true})"));

    // A path flag stored as false reads back as not a path, so the variant is labelled as a way
    // and differs from the own copy.
    QJsonObject storedFalse = Json::encodeValue(own)->toObject();
    storedFalse.insert(QLatin1String("path"), false);
    const BuildVariant read = *Json::decodeValue<BuildVariant>(storedFalse);
    EXPECT_FALSE(read.isPath());
    EXPECT_EQ(read.label(), QStringLiteral("Way 1 of 1"));
    EXPECT_NE(read, own);
}

TEST(BuildVariant, LabelsWhateverIsStored)
{
    // label applies no range check: the maximum index prints one higher, as in the other labels,
    // and a zero count prints unchanged.
    BuildVariant odd;
    odd.index = std::numeric_limits<qint64>::max();
    odd.count = 0;
    EXPECT_EQ(odd.label(), QStringLiteral("Way 9223372036854775808 of 0"));
}

TEST(BuildAccess, OffersEditOnlyToClaudeCode)
{
    // Only one agent kind is offered Edit; the two others shown get only Commands and Full.
    EXPECT_EQ(buildAccessOptions(AgentKind::ClaudeCode),
        (QList<BuildAccess> { BuildAccess::Edit, BuildAccess::Commands, BuildAccess::Full }));
    for (AgentKind agent : { AgentKind::Codex, AgentKind::Gemini })
        EXPECT_EQ(
            buildAccessOptions(agent), (QList<BuildAccess> { BuildAccess::Commands, BuildAccess::Full }));
}

TEST(BuildAccess, NamesAndWords)
{
    struct Case {
        BuildAccess access;
        const char* word;
        const char* name;
        const char* blurb;
    };
    const Case cases[] = {
        { BuildAccess::Edit, "edit", "Edit files",
            "Changes files in the folder. Before it runs a command or uses the web, it asks you on a card." },
        { BuildAccess::Commands, "commands", "Edit and run commands",
            "Changes files and runs commands like installs, builds and tests, inside the folder." },
        { BuildAccess::Full, "full", "Full access",
            "No sandbox and no limits. Only for folders and agents you trust completely." },
    };
    // For each level, the word round-trips through buildAccessFromWord, and the name and blurb are
    // the exact user-facing texts.
    for (const Case& c : cases) {
        EXPECT_EQ(buildAccessWord(c.access), QLatin1String(c.word));
        EXPECT_EQ(buildAccessFromWord(QString::fromLatin1(c.word)), c.access);
        EXPECT_EQ(buildAccessName(c.access), QLatin1String(c.name));
        EXPECT_EQ(buildAccessBlurb(c.access), QLatin1String(c.blurb));
    }
    // Parsing a word is case-sensitive and gives no value for "Edit".
    EXPECT_FALSE(buildAccessFromWord(u"Edit").has_value());
    // JSON decoding is tolerant, though: the unknown word "Full" falls back to Edit and does not
    // fail.
    EXPECT_EQ(*Json::decodeValue<BuildAccess>(QJsonValue(QStringLiteral("Full"))), BuildAccess::Edit);
}

} // namespace
} // namespace qh
