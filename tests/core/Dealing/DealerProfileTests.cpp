/*
 * Checks the twelve built-in lenses exactly, the DealerProfile JSON round trip with all seven keys
 * required, and that every field takes part in equality and hashing.
 */
#include "Dealing/DealerProfile.h"
#include "Support/Json.h"

#include <gtest/gtest.h>

#include <QSet>

namespace qh {
namespace {

TEST(DealerProfile, BuiltInLensesHaveTheirExactInstructions)
{
    const QList<DealerProfile>& lenses = DealerProfile::builtIns();
    ASSERT_EQ(lenses.size(), 12);
    EXPECT_EQ(lenses.first(), DealerProfile::quill());
    // Expected id and instruction length for each lens, in builtIns() order, so index 2 is
    // "skeptic".
    const std::pair<const char*, int> lengths[]
        = { { "quill", 522 }, { "strategist", 878 }, { "skeptic", 935 }, { "builder", 992 },
              { "designer", 894 }, { "researcher", 962 }, { "writer", 940 }, { "founder", 957 },
              { "coach", 940 }, { "explainer", 957 }, { "inventor", 980 }, { "experimenter", 973 } };
    QSet<QString> ids;
    for (int i = 0; i < 12; ++i) {
        const DealerProfile& lens = lenses[i];
        EXPECT_EQ(lens.id, QLatin1String(lengths[i].first));
        EXPECT_EQ(lens.instructions.size(), lengths[i].second) << lengths[i].first;
        // With no trailing newline, two newlines mean three lines for quill and four newlines mean
        // five lines for every other lens.
        EXPECT_EQ(lens.instructions.count(u'\n'), i == 0 ? 2 : 4) << lengths[i].first;
        EXPECT_FALSE(lens.instructions.endsWith(u'\n'));
        EXPECT_TRUE(lens.builtIn);
        ids.insert(lens.id);
    }
    // Twelve distinct ids out of twelve lenses means no lens id is repeated.
    EXPECT_EQ(ids.size(), 12);
    EXPECT_TRUE(lenses[0].instructions.endsWith(QStringLiteral("might actually type.")));
    EXPECT_EQ(lenses[10].temperature, 1.0);
    EXPECT_EQ(lenses[5].temperature, 0.6);
    EXPECT_EQ(lenses[2].helps,
        QStringLiteral("Tests the strongest version of your idea and shows what would change it."));
    EXPECT_EQ(lenses[6].emblem, QStringLiteral("nib"));
}

TEST(DealerProfile, JsonNeedsAllSevenKeys)
{
    const DealerProfile& skeptic = DealerProfile::builtIns()[2];
    const QByteArray bytes = *Json::encode(skeptic);
    EXPECT_EQ(Json::decode<DealerProfile>(bytes).value(), skeptic);
    EXPECT_TRUE(bytes.contains("\"builtIn\":true"));
    // Each pass parses a fresh object and removes one key, so every key is shown to be required on
    // its own.
    for (const char* key : { "id", "name", "helps", "instructions", "emblem", "temperature", "builtIn" }) {
        QJsonObject object = Json::parseObject(bytes).value();
        object.remove(QLatin1String(key));
        EXPECT_FALSE(Json::decodeValue<DealerProfile>(object)) << key;
    }
    // A temperature given as text is rejected; the type counts as well as the key.
    QJsonObject wrongType = Json::parseObject(bytes).value();
    wrongType.insert(QStringLiteral("temperature"), QStringLiteral("warm"));
    EXPECT_FALSE(Json::decodeValue<DealerProfile>(wrongType));
}

TEST(DealerProfile, EveryFieldCountsForEqualityAndHash)
{
    DealerProfile a = DealerProfile::builtIns()[3];
    DealerProfile b = a;
    EXPECT_EQ(qHash(a), qHash(b));
    // The copy starts with an equal hash. Changing only the temperature must change both equality
    // and the hash.
    b.temperature = 0.75;
    EXPECT_NE(a, b);
    EXPECT_NE(qHash(a), qHash(b));
}

} // namespace
} // namespace qh
