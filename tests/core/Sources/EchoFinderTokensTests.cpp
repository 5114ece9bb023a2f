#include "Sources/EchoFinder.h"

#include <gtest/gtest.h>

namespace qh {
namespace {

TEST(EchoFinderTokens, SplitsFiltersAndCutsPlurals)
{
    const struct {
        QString text;
        QStringList tokens;
    } cases[] = {
        { "Houses, cats and the class", { "house", "cats", "clas" } },
        { "It makes OK sense: ok?", { "sense" } }, // stop words and short Latin words go
        { "Statuses matter. STATUS!", { "statuse", "matter", "statu" } },
        { "Houses houses", { "house", "house" } }, // repeats kept
        { "Ελλάδα νέα ου 語 שָׁל", { "ελλάδα", "νέα", "ου", "語", "שָׁל" } }, // short words beyond Latin stay
        { "Café naïve résumés", { "café", "naïve", "résumé" } },
        { "e\u0301te\u0301s", { "e\u0301te\u0301s" } }, // four characters though six code units
        { "don't re-use 2024 c++", { "don't", "use", "2024" } },
        { "   \n\t ", {} },
    };
    for (const auto& c : cases)
        EXPECT_EQ(EchoFinder::tokens(c.text), c.tokens) << c.text.toStdString();
}

TEST(EchoFinderTokens, StopWordTestComesBeforeThePluralCut)
{
    EXPECT_TRUE(EchoFinder::stopWords().contains("instead"));
    EXPECT_EQ(EchoFinder::stopWords().size(), 60);
    // "shoulds" is no stop word, so it keeps its place and loses its "s".
    EXPECT_EQ(EchoFinder::tokens("should shoulds"), QStringList { "should" });
}

} // namespace
} // namespace qh
