/*
 * Checks that PathBytes::text and PathBytes::bytes round-trip a file name's bytes, whether they
 * are valid UTF-8 or not. It also checks that valid UTF-8 outside the escape range decodes as
 * plain UTF-8, and that names differing only in invalid bytes map to different strings.
 */
#include "BuildMode/PathBytes.h"

#include <gtest/gtest.h>

namespace qh {
namespace {

TEST(PathBytes, EveryNameComesBackAsTheBytesItWas)
{
    // Each case pairs a trace label with the raw bytes of a name; the last case builds its bytes
    // with a lambda called in place.
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        { "ascii", "src/app.js" },
        { "utf8", "caf\xc3\xa9/\xe2\x82\xac.txt" },
        { "four-byte character", "\xf0\x9f\x9a\x80.md" },
        { "latin-1 byte", "caf\xe9.txt" },
        { "lone continuation bytes", "\x80\xbf" },
        { "cut sequence", "a\xc3" },
        { "overlong slash", "\xc0\xaf" },
        { "encoded surrogate", "\xed\xa0\x80" },
        { "beyond U+10FFFF", "\xf4\x90\x80\x80" },
        { "the replacement character itself", "x\xef\xbf\xbd.txt" },
        { "a character of the escape range", "\xf4\x8f\xba\x80" },
        { "every high byte",
            [] {
                QByteArray all;
                // Holds every byte from 0x80 to 0xff once, in ascending order, so each high byte
                // value must survive the escape.
                for (int b = 0x80; b <= 0xff; ++b)
                    all.append(char(b));
                return all;
            }() },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Decoding to text and encoding back must give the original bytes exactly; SCOPED_TRACE
        // names the case that fails.
        EXPECT_EQ(PathBytes::bytes(PathBytes::text(c.bytes)), c.bytes);
    }
    // Valid UTF-8 outside the escape range reads as itself.
    EXPECT_EQ(
        PathBytes::text("caf\xc3\xa9/\xf0\x9f\x9a\x80"), QString::fromUtf8("caf\xc3\xa9/\xf0\x9f\x9a\x80"));
    // Two names that differ only in invalid bytes stay apart.
    EXPECT_NE(PathBytes::text("a\xe9"), PathBytes::text("a\xe8"));
    // A raw invalid byte must not decode to the same text as a genuine replacement character, or
    // two different files would share one name.
    EXPECT_NE(PathBytes::text("a\xe9"), PathBytes::text("a\xef\xbf\xbd"));
}

} // namespace
} // namespace qh
