/*
 * Tests the bounds BuildLimits applies when it is constructed and when it is read from JSON, and
 * how BuildGoal cleans its criteria and renders its instruction text. The constructor clamps each
 * value into a range, and a cost that is zero, negative or non-finite becomes no cost. Reading
 * fills defaults for missing or null keys but rejects values of the wrong JSON type.
 * BuildGoal::make trims and filters its criteria, while decoding keeps them exactly as stored and
 * requires every key.
 */
#include "Model/BuildGoal.h"
#include "Support/Json.h"
#include "core/Model/BuildSamples.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace qh {
namespace {

// The fixed paragraph that instruction() appends after the criteria. Both BuildGoal tests compare
// against it verbatim, so any change in wording must be repeated here.
const QString checksParagraph = QStringLiteral(
    "Quillhaven checks acceptance independently. Where a criterion can be tested, add a "
    ".quillhaven/checks.json "
    "file containing a checks array of {name, command, criteria:[exact criterion text]}. Each command must "
    "actually test the named criteria, fail when unmet, and finish without a watcher. Do not mark your own "
    "claims verified. If a criterion requires the person's judgment or access you lack, say that in notes.");

TEST(BuildLimits, EveryValueIsBroughtIntoItsRange)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double time;
        std::optional<double> cost;
        qint64 steps;
        qint64 attempts;
        double wantTime;
        std::optional<double> wantCost;
        int wantSteps;
        int wantAttempts;
    };
    // Time is clamped to 10..3600, and a non-finite time becomes 600. Cost is capped at 100, and a
    // zero, negative or non-finite cost becomes none. Steps are clamped to 1..1000 and attempts to
    // 1..5, so the qint64 extremes land on those ends.
    const Case cases[] = {
        { 5, 0.5, 0, 0, 10, 0.5, 1, 1 },
        { 7200, 250, 5000, 9, 3600, 100, 1000, 5 },
        { inf, 0, 1, 1, 600, std::nullopt, 1, 1 },
        { nan, -3, -7, -1, 600, std::nullopt, 1, 1 },
        { -inf, inf, 2, 2, 600, std::nullopt, 2, 2 },
        { 900, std::nullopt, std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::min(), 900,
            std::nullopt, 1000, 1 },
    };
    for (const Case& c : cases) {
        const BuildLimits limits(c.time, c.cost, c.steps, c.attempts);
        EXPECT_EQ(limits.timeSeconds(), c.wantTime) << c.time;
        EXPECT_EQ(limits.costUSD(), c.wantCost) << c.time;
        EXPECT_EQ(limits.maxSteps(), c.wantSteps) << c.steps;
        EXPECT_EQ(limits.maxAttempts(), c.wantAttempts) << c.attempts;
    }
}

TEST(BuildLimits, ReadingFillsDefaultsAndBoundsWhatIsStored)
{
    struct Case {
        const char* json;
        const char* written; // nullptr: reading fails
    };
    // Missing or null keys take the defaults of 600 seconds, 80 steps, 1 attempt and no cost.
    // Stored values go through the same bounds, so maxSteps 0 becomes 1 and costUSD 0 is dropped.
    // A fractional attempt count, or a string or boolean where a number belongs, fails the read.
    const Case cases[] = {
        { "{}", R"({"maxAttempts":1,"maxSteps":80,"timeSeconds":600})" },
        { R"({"maxSteps":0})", R"({"maxAttempts":1,"maxSteps":1,"timeSeconds":600})" },
        { R"({"timeSeconds":7200,"costUSD":0,"maxSteps":null,"maxAttempts":9})",
            R"({"maxAttempts":5,"maxSteps":80,"timeSeconds":3600})" },
        { R"({"costUSD":250.5,"timeSeconds":12.5})",
            R"({"costUSD":100,"maxAttempts":1,"maxSteps":80,"timeSeconds":12.5})" },
        { R"({"timeSeconds":"600"})", nullptr },
        { R"({"maxAttempts":1.5})", nullptr },
        { R"({"costUSD":true})", nullptr },
    };
    for (const Case& c : cases) {
        auto limits = Json::decode<BuildLimits>(c.json);
        ASSERT_EQ(bool(limits), c.written != nullptr) << c.json;
        if (limits) {
            EXPECT_EQ(*Json::encode(*limits), QByteArray(c.written)) << c.json;
        }
    }
    // A bare number in place of an object is rejected as well.
    EXPECT_FALSE(Json::decodeValue<BuildLimits>(QJsonValue(3)));
}

TEST(BuildGoal, MakingTrimsCriteriaButReadingKeepsThem)
{
    // Each criterion is trimmed and those left empty are dropped, so the three inputs yield just
    // "a".
    const BuildGoal goal
        = BuildGoal::make(test::sampleId(1), { QStringLiteral("  a \t"), QString(), QStringLiteral("\n") },
            BuildLimits(), false, test::sampleTime(0));
    EXPECT_EQ(goal.acceptanceCriteria, QList<QString> { QStringLiteral("a") });
    // The text is the heading and a newline, then the dash lines joined by newlines, then two
    // newlines before the paragraph.
    EXPECT_EQ(goal.instruction(), QStringLiteral("ACCEPTANCE CRITERIA\n- a\n\n") + checksParagraph);

    QJsonObject stored = Json::encodeValue(goal)->toObject();
    // Decoding keeps the criteria exactly as stored, including surrounding spaces and an empty
    // entry.
    stored.insert(QLatin1String("acceptanceCriteria"), QJsonArray { QStringLiteral(" spaced "), QString() });
    const BuildGoal read = *Json::decodeValue<BuildGoal>(stored);
    EXPECT_EQ(read.acceptanceCriteria, (QList<QString> { QStringLiteral(" spaced "), QString() }));

    // Each of these keys is required on read, so removing any one of them makes decoding fail.
    for (const char* key : { "id", "acceptanceCriteria", "limits", "continueUntilVerified", "startedAt" }) {
        QJsonObject missing = stored;
        missing.remove(QLatin1String(key));
        EXPECT_FALSE(Json::decodeValue<BuildGoal>(missing)) << key;
    }
}

TEST(BuildGoal, WithoutCriteriaTheHeadingIsFollowedByTwoBlankLines)
{
    BuildGoal goal;
    // The criteria sit between the heading's newline and a trailing pair of newlines. An empty
    // list therefore leaves three newlines in a row.
    EXPECT_EQ(goal.instruction(), QStringLiteral("ACCEPTANCE CRITERIA\n\n\n") + checksParagraph);
    goal.acceptanceCriteria = { QStringLiteral("Loads"), QStringLiteral("Fast") };
    EXPECT_TRUE(
        goal.instruction().startsWith(QStringLiteral("ACCEPTANCE CRITERIA\n- Loads\n- Fast\n\nQuillhaven")));
}

} // namespace
} // namespace qh
