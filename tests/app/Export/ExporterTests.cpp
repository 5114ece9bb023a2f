/*
 * Checks Exporter::sanitized on sample titles: path and shell characters become hyphens, outer
 * whitespace (including non-breaking and em spaces) is trimmed, inner newlines stay, and a blank
 * title becomes Quillhaven.
 */
#include "Export/Exporter.h"

#include <gtest/gtest.h>

namespace qh {
namespace {

TEST(Exporter, SanitizedMakesAFileNameFromATitle)
{
    const struct {
        QString title;
        QString name;
    } cases[] = {
        { "Plan: a/b\\c?", "Plan- a-b-c-" },
        { "a//b", "a--b" },
        { "100% *sure* | \"quoted\" <tag>", "100- -sure- - -quoted- -tag-" },
        { "  \t Deck one \n", "Deck one" },
        { "two\nlines", "two\nlines" },
        { "\u00a0é ✓ \u2003", "é ✓" },
        { ".hidden", ".hidden" },
        { "", "Quillhaven" },
        { " \n\t ", "Quillhaven" },
        { "/", "-" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        EXPECT_EQ(Exporter::sanitized(c.title), c.name);
    }
}

} // namespace
} // namespace qh
