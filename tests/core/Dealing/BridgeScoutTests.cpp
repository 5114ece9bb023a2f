/*
 * Tests how BridgeScout::Frequency is read from JSON. Only the exact lowercase words "off", "rare"
 * and "occasional" map to their values, and any other string, "Off" included, reads as Rare. Every
 * value survives an encode and decode round trip, and a number does not decode at all.
 */
#include "Dealing/BridgeScout.h"

#include "Support/Json.h"

#include <gtest/gtest.h>

namespace qh {
namespace {

TEST(BridgeScoutFrequency, IsStoredAsItsWordAndAnUnknownWordReadsAsRare)
{
    using F = BridgeScout::Frequency;
    const struct {
        const char* word;
        F frequency;
    } cases[] = {
        { "off", F::Off },
        { "rare", F::Rare },
        { "occasional", F::Occasional },
        { "often", F::Rare },
        { "Off", F::Rare },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        // The fallback is Off, so a Rare result can only come from the decoder mapping the word
        // itself.
        EXPECT_EQ(Json::decodeValue<F>(QJsonValue(c.word)).valueOr(F::Off), c.frequency);
    }
    for (F frequency : { F::Off, F::Rare, F::Occasional })
        EXPECT_EQ(Json::decodeValue<F>(*Json::encodeValue(frequency)).valueOr(F::Off), frequency);
    EXPECT_FALSE(Json::decodeValue<F>(QJsonValue(2)));
}

} // namespace
} // namespace qh
