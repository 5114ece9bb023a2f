/*
 * Checks that LaunchArguments::parse turns a command line into decks, a capture flag and a brand
 * export folder, with each relative path resolved from the working folder /home/me.
 */
#include "Desktop/LaunchArguments.h"

#include <gtest/gtest.h>

using namespace qh;

TEST(LaunchArgumentsTest, ReadsDecksCaptureAndBrandExport)
{
    // Each expected value lists the deck paths in order, then the capture flag, then the export
    // folder, which stays nullopt unless --export-brand is followed by a word.
    struct Case {
        const char* name;
        QStringList arguments;
        LaunchArguments expected;
    };
    const Case cases[] = {
        { "nothing", {}, {} },
        { "relative and absolute decks in order", { "a.quillhaven", "/tmp/b.quillhaven" },
            { { "/home/me/a.quillhaven", "/tmp/b.quillhaven" }, false, std::nullopt } },
        { "a file address", { "file:///tmp/My%20Deck.quillhaven" },
            { { "/tmp/My Deck.quillhaven" }, false, std::nullopt } },
        { "capture", { "--capture" }, { {}, true, std::nullopt } },
        { "brand export with a folder", { "--export-brand", "out" }, { {}, false, "out" } },
        { "the folder is whatever follows", { "--export-brand", "--capture" }, { {}, false, "--capture" } },
        { "only the first brand export counts", { "--export-brand", "one", "--export-brand", "two" },
            { {}, false, "one" } },
        { "brand export as the last argument is ignored", { "x.quillhaven", "--export-brand" },
            { { "/home/me/x.quillhaven" }, false, std::nullopt } },
        { "unknown options are ignored", { "--verbose", "-x", "d.quillhaven" },
            { { "/home/me/d.quillhaven" }, false, std::nullopt } },
        { "after -- everything is a file", { "--", "--capture", "-odd" },
            { { "/home/me/--capture", "/home/me/-odd" }, false, std::nullopt } },
        { "dots are resolved", { "../other/./e.quillhaven" },
            { { "/home/other/e.quillhaven" }, false, std::nullopt } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The table pins the less obvious rules: the word after --export-brand is taken even when
        // it looks like an option, later exports and unknown options are dropped, and after --
        // every word is a deck resolved like any relative path.
        EXPECT_EQ(LaunchArguments::parse(c.arguments, QStringLiteral("/home/me")), c.expected);
    }
}
