/*
 * Tests three small model pieces: the sentence a BuildCheck shows for its name and result, the
 * JSON form of BuildEvidence, and the words and labels of VerificationOutcome. Each is driven by a
 * table of cases.
 */
#include "Model/BuildCheck.h"
#include "Model/BuildEvidence.h"
#include "Model/VerificationOutcome.h"
#include "Support/Json.h"
#include "core/Model/BuildSamples.h"

#include <gtest/gtest.h>

namespace qh {
namespace {

TEST(BuildCheck, LinesFollowTheExactName)
{
    struct Case {
        const char* name;
        bool passed;
        const char* line;
    };
    // Only the exact names Tests, Build and Page get their own phrasing. Any other name, including
    // lowercase tests or an empty name, becomes the name followed by passed or failed, so an empty
    // name yields a leading space.
    const Case cases[] = {
        { "Tests", true, "Tests pass" },
        { "Tests", false, "Tests fail" },
        { "Build", true, "It builds" },
        { "Build", false, "The build fails" },
        { "Page", true, "Page loads cleanly" },
        { "Page", false, "Page has problems" },
        { "tests", true, "tests passed" },
        { "Lint", false, "Lint failed" },
        { "", true, " passed" },
    };
    for (const Case& c : cases) {
        // The two optional fields are left unset in every case here.
        const BuildCheck check { QString::fromLatin1(c.name), c.passed, std::nullopt, std::nullopt };
        EXPECT_EQ(check.line(), QLatin1String(c.line)) << c.name;
    }
}

TEST(BuildEvidence, WritesLocationOnlyWhenPresentAndCriteriaAlways)
{
    const BuildEvidence evidence { test::sampleId(1), QStringLiteral("Shot"), QStringLiteral("Looks right"),
        std::nullopt, {}, test::sampleTime(0) };
    const QByteArray bytes = *Json::encode(evidence);
    // No location is set, so that key is not written, but the empty criteria list is still written
    // as []. createdAt is encoded as a plain number under the default context.
    EXPECT_EQ(bytes,
        QByteArray(R"({"createdAt":1790000000,"criteria":[],"detail":"Looks right",)"
                   R"("id":"00000000-0000-4000-8000-000000000001","title":"Shot"})"));
    EXPECT_EQ(*Json::decode<BuildEvidence>(bytes), evidence);
}

TEST(VerificationOutcome, WordsAndLabels)
{
    struct Case {
        VerificationOutcome outcome;
        const char* word;
        const char* label;
    };
    const Case cases[] = {
        { VerificationOutcome::Finished, "finished", "Finished" },
        { VerificationOutcome::Verified, "verified", "Verified" },
        { VerificationOutcome::NeedsAttention, "needsAttention", "Needs attention" },
        { VerificationOutcome::Unverified, "unverified", "Unverified" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(*Json::decodeValue<VerificationOutcome>(QJsonValue(QLatin1String(c.word))), c.outcome);
        EXPECT_EQ(Json::encodeValue(c.outcome)->toString(), QLatin1String(c.word));
        EXPECT_EQ(verificationLabel(c.outcome), QLatin1String(c.label));
    }
    // Decoding is case-sensitive and rejects unknown or empty words rather than defaulting.
    for (const char* word : { "done", "NeedsAttention", "" })
        EXPECT_FALSE(Json::decodeValue<VerificationOutcome>(QJsonValue(QLatin1String(word)))) << word;
}

} // namespace
} // namespace qh
