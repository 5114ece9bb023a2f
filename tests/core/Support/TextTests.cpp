/*
 * Checks the Text helpers on worked inputs. collapse and wordCount treat every Unicode white space
 * as a separator. clip and clipSentence shorten text to a number of words; clipSentence ends at a
 * sentence mark only when it lies past half of the clipped text, counted in grapheme clusters, and
 * otherwise ends with an ellipsis. tidyTitle, stripLinks, stripLinksKeepingMarkdown and
 * stripCardRefs remove markup, links, citations and card serials. characterCount, characterOffsets
 * and sameText work on grapheme clusters and normalised forms.
 */
#include "Support/Text.h"

#include <gtest/gtest.h>

namespace qh {
namespace {

// One shape for all the tables; `words` is the word limit and is left 0 where the function takes
// none.
struct Case {
    const char* input;
    int words;
    const char* expected;
};

TEST(Text, CollapseJoinsEveryKindOfWhiteSpace)
{
    // Tab, CR LF, line separator, no-break space and ideographic space all become single spaces,
    // and the ends are trimmed.
    EXPECT_EQ(
        Text::collapse(u"  one\ttwo\r\n three\u2028four\u00A0five\u3000 "_qs), u"one two three four five"_qs);
    // Text made only of white space collapses to empty.
    EXPECT_EQ(Text::collapse(u" \n\t "_qs), QString());
    // A zero-width space is no white space.
    EXPECT_EQ(Text::collapse(u"a\u200Bb"_qs), u"a\u200Bb"_qs);
}

TEST(Text, WordCountIgnoresEmptyRuns)
{
    EXPECT_EQ(Text::wordCount(u""), 0);
    EXPECT_EQ(Text::wordCount(u"  a  b\n\nc "), 3);
    // An em space separates words like an ordinary space.
    EXPECT_EQ(Text::wordCount(u"one\u2003two"), 2);
}

TEST(Text, ClipKeepsShortTextsAsTheyAreAndJoinsLongOnesWithSingleSpaces)
{
    // Three words fit a limit of three, so the text is kept unchanged, double space and newline
    // included. With four words only the first three remain, joined by single spaces. A limit of 0
    // gives empty text.
    const Case cases[] = {
        { "one  two\nthree", 3, "one  two\nthree" },
        { "one  two\nthree four", 3, "one two three" },
        { "one two", 0, "" },
        { "", 2, "" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(Text::clip(QString::fromUtf8(c.input), c.words), QString::fromUtf8(c.expected)) << c.input;
}

TEST(Text, ClipSentenceEndsOnALateSentenceMarkOrAnEllipsis)
{
    // Case one keeps five words ending at "delta. Epsilon"; the period lies past half, so it stops
    // there. In "Yes. …" the stop is too early, so five words end with an ellipsis. With a limit
    // of 0 only the ellipsis is left. The "Why now?" mark sits early, so the trailing comma is
    // dropped before the ellipsis. "four!" is the last word kept, so the text ends there.
    const Case cases[] = {
        { "Alpha beta gamma delta. Epsilon zeta eta", 5, "Alpha beta gamma delta." },
        { "Yes. Alpha beta gamma delta epsilon", 5, "Yes. Alpha beta gamma delta\u2026" },
        { "Short and sweet", 5, "Short and sweet" },
        { "anything at all", 0, "\u2026" },
        // Punctuation at both ends goes before the ellipsis.
        { "\u201CWell, alpha beta, gamma delta", 4, "Well, alpha beta, gamma\u2026" },
        { "Why now? Because alpha, beta", 4, "Why now? Because alpha\u2026" },
        { "One two three four! five six", 4, "One two three four!" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(Text::clipSentence(QString::fromUtf8(c.input), c.words), QString::fromUtf8(c.expected))
            << c.input;
}

// Four words are "x", "y", "z." and the whole family sequence, which joins three people with
// zero-width joiners.
TEST(Text, ClipSentenceMeasuresInCharactersNotCodeUnits)
{
    // The family emoji is one character of eight UTF-16 units. By characters the stop of
    // "x y z. F" stands at 5 of 8, past half; by code units it would be 5 of 15.
    const QString family = u"\U0001F468\u200D\U0001F469\u200D\U0001F467"_qs;
    EXPECT_EQ(Text::characterCount(family), 1);
    // Counted in characters the stop is past half, so the text ends at the period with no
    // ellipsis.
    EXPECT_EQ(Text::clipSentence(u"x y z. "_qs + family + u" tail"_qs, 4), u"x y z."_qs);
}

TEST(Text, TidyTitleStripsQuotesMarksAndOneClosingStop)
{
    // Curly and single quotes, bold, underscore and heading markers are stripped and white space
    // collapsed. One closing period goes, even after a closing quote. Runs of two or three dots
    // stay, and inner quotes stay.
    const Case cases[] = {
        { "\u201CA curly title\u201D", 0, "A curly title" },
        { "**Bold title**", 0, "Bold title" },
        { "# Heading", 0, "Heading" },
        { "Ends with a stop.", 0, "Ends with a stop" },
        { "Trails off...", 0, "Trails off..." },
        { "Two dots..", 0, "Two dots.." },
        { "He said \u201Cno\u201D.", 0, "He said \u201Cno\u201D" },
        { "  spread \n over\tlines  ", 0, "spread over lines" },
        { "_'quoted'_", 0, "quoted" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(Text::tidyTitle(QString::fromUtf8(c.input)), QString::fromUtf8(c.expected)) << c.input;
}

TEST(Text, StripLinksLeavesOneLineOfPlainText)
{
    // A markdown link keeps its label unless the label is itself a domain, in which case both go.
    // A bare URL goes with its trailing period. A parenthesised URL or a source domain goes with
    // its parentheses. Numeric citations go, and the space before a following comma closes up. A
    // line break becomes a space.
    const Case cases[] = {
        { "See [the report](https://example.com/r) now", 0, "See the report now" },
        { "Read [example.com](https://example.com) today", 0, "Read today" },
        { "Go to https://example.com/page. Then rest", 0, "Go to Then rest" },
        { "Source (https://example.com/a) here", 0, "Source here" },
        { "Prices rose (via reuters.com) sharply", 0, "Prices rose sharply" },
        { "Prices rose (Source: FT.com).", 0, "Prices rose." },
        { "A claim [1] and another [23] , done", 0, "A claim and another, done" },
        { "Line one\nline two", 0, "Line one line two" },
        // A bracketed word that is no number stays.
        { "An [aside] stays", 0, "An [aside] stays" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(Text::stripLinks(QString::fromUtf8(c.input)), QString::fromUtf8(c.expected)) << c.input;
}

TEST(Text, StripLinksKeepingMarkdownKeepsLinesAndTurnsEveryLinkIntoItsLabel)
{
    // Blank lines at both ends are trimmed. Headings and list markers stay, both links become
    // their labels, and the "[2]" citation goes.
    const QString markdown
        = u"\n# Title\n\n- item [example.com](https://example.com) [2]\n- [a guide](http://x.org/g)\n\n"_qs;
    EXPECT_EQ(Text::stripLinksKeepingMarkdown(markdown), u"# Title\n\n- item example.com\n- a guide"_qs);
}

TEST(Text, StripCardRefsRemovesBracketedSerialsAndRewordsPossessives)
{
    // A possessive serial, bare or after "Card" and in either case of c, becomes "the card's".
    // Serial lists in parentheses or brackets go with the space before them. A serial that is not
    // possessive stays, and trailing spaces are not trimmed.
    const Case cases[] = {
        { "c12's idea", 0, "the card's idea" },
        { "Card C4's point", 0, "the card's point" },
        { "As argued (cards c2, c5 and c9) before", 0, "As argued before" },
        { "Costs matter [c7].", 0, "Costs matter." },
        { "Both (c1 & C3) agree", 0, "Both agree" },
        { "c3 stands alone", 0, "c3 stands alone" },
        { "No trimming  ", 0, "No trimming  " },
    };
    for (const Case& c : cases)
        EXPECT_EQ(Text::stripCardRefs(QString::fromUtf8(c.input)), QString::fromUtf8(c.expected)) << c.input;
}

TEST(Text, CountsGraphemeClusters)
{
    // One cluster each: e with a combining accent, CR LF, a flag made of two regional indicators,
    // and a thumbs up with its skin tone modifier.
    EXPECT_EQ(Text::characterCount(u""), 0);
    EXPECT_EQ(Text::characterCount(u"e\u0301"), 1); // e with a combining acute
    EXPECT_EQ(Text::characterCount(u"\r\n"), 1);
    EXPECT_EQ(
        Text::characterCount(u"\U0001F1E9\U0001F1EA\U0001F44D\U0001F3FD"), 2); // flag, thumbs up with tone
    // Offsets give each cluster's start and then the total length: "a" at 0, CR LF at 1, "b" at 3,
    // end at 4.
    EXPECT_EQ(Text::characterOffsets(u"a\r\nb"), (QList<qsizetype> { 0, 1, 3, 4 }));
}

TEST(Text, SameTextComparesNormalisedForms)
{
    // The precomposed é and e plus a combining acute normalise to the same form; a plain e does
    // not match é.
    EXPECT_TRUE(Text::sameText(u"caf\u00E9"_qs, u"cafe\u0301"_qs));
    EXPECT_FALSE(Text::sameText(u"cafe"_qs, u"caf\u00E9"_qs));
}

} // namespace
} // namespace qh
