/*
 * Checks MarkdownBlocks in two parts. parse is run over a table of named cases, each one a line
 * rule, and compared with the expected list of blocks. A second test checks the inline runs kept
 * for each block's text. PrintTo and short helpers that build expected blocks make the tables and
 * the failure messages readable.
 */
#include "Markdown/MarkdownBlocks.h"

#include <gtest/gtest.h>

#include <ostream>

namespace qh {

// Google Test finds this PrintTo in Block's own namespace and uses it to print a block when an
// expectation fails.
void PrintTo(const MarkdownBlocks::Block& block, std::ostream* out)
{
    // Indexed by the kind's integer value, so this list must follow the order of Block::Kind's
    // enumerators.
    static const char* const names[]
        = { "h1", "h2", "h3", "p", "bullet", "number", "quote", "code", "table", "rule" };
    *out << names[int(block.kind)];
    if (!block.marker.isEmpty())
        *out << ' ' << block.marker.toStdString();
    if (block.level != 0)
        *out << " level " << block.level;
    if (!block.text.isEmpty())
        *out << " \"" << block.text.toStdString() << '"';
    // Each table row is printed in brackets, with its cells joined by bars.
    for (const QStringList& row : block.rows)
        *out << " [" << row.join(u'|').toStdString() << ']';
}

namespace {

using Block = MarkdownBlocks::Block;
using BlockKind = Block::Kind;

// Makers of the blocks that hold only a text, one per kind: h1("A") is a first-level heading.
auto maker(BlockKind kind)
{
    // The Block fields go in the order kind, text, marker, level, rows.
    return [kind](const char* text) { return Block { kind, QString::fromUtf8(text), {}, 0, {} }; };
}
const auto h1 = maker(BlockKind::H1);
const auto h2 = maker(BlockKind::H2);
const auto h3 = maker(BlockKind::H3);
const auto p = maker(BlockKind::Paragraph);
const auto quote = maker(BlockKind::Quote);
const auto code = maker(BlockKind::Code);

Block rule()
{
    return { BlockKind::Rule, {}, {}, 0, {} };
}
Block bullet(const char* t, int level = 0)
{
    return { BlockKind::Bullet, QString::fromUtf8(t), {}, level, {} };
}
Block number(const char* marker, const char* t, int level = 0)
{
    // The marker is kept as written, for example "1." or "1)".
    return { BlockKind::Number, QString::fromUtf8(t), QString::fromUtf8(marker), level, {} };
}
Block table(QList<QStringList> rows)
{
    return { BlockKind::Table, {}, {}, 0, std::move(rows) };
}

struct BlockCase {
    const char* name;
    QString markdown;
    QList<Block> blocks;
};

TEST(MarkdownBlocks, ReadsEachLineByTheFirstRuleThatHolds)
{
    // Paragraph lines are joined by line feeds, with their leading spaces dropped. Every two
    // leading spaces nest a bullet one level deeper, while a tab nests none. Any line starting
    // with backticks closes a backtick fence. Table separator rows are dropped wherever they
    // appear. CRLF counts as one line end, and lone CR, U+2028, U+2029 and U+0085 also end lines.
    const QList<BlockCase> cases = {
        { "empty text", "", {} },
        { "only blank lines", "\n  \n\t\n", {} },
        { "three heading levels, four hashes are text", "# A\n## B\n### C\n#### D",
            { h1("A"), h2("B"), h3("C"), p("#### D") } },
        { "a hash needs its space", "#Word\n#", { p("#Word\n#") } },
        { "text after the prefix stands as it is", "#  Two", { h1(" Two") } },
        { "rules are exactly three", "---\n***\n----", { rule(), rule(), p("----") } },
        { "underscores are no rule", "___", { p("___") } },
        { "spaced asterisks are a bullet", "* * *", { bullet("* *") } },
        { "no underlined headings", "Title\n---", { p("Title"), rule() } },
        { "a paragraph keeps its line breaks", "a\n  b\n\nc", { p("a\nb"), p("c") } },
        { "blocks end a paragraph", "a\n# H\nb\n> q\nc\n- i\nd\n1. n\ne\n|t|",
            { p("a"), h1("H"), p("b"), quote("q"), p("c"), bullet("i"), p("d"), number("1.", "n"), p("e"),
                table({ { "t" } }) } },
        { "a fence ends a paragraph", "a\n```\nx\n```", { p("a"), code("x") } },
        { "bullet characters", "- a\n* b\n+ c\n\u2022 d\n-e",
            { bullet("a"), bullet("b"), bullet("c"), bullet("d"), p("-e") } },
        { "two spaces nest one level, a tab none", "- a\n  - b\n   - c\n    - d\n\t- e",
            { bullet("a"), bullet("b", 1), bullet("c", 1), bullet("d", 2), bullet("e") } },
        { "numbers are drawn as written", "1. a\n1. b\n  1) c",
            { number("1.", "a"), number("1.", "b"), number("1)", "c", 1) } },
        { "a number needs its space", "1.word\n12.", { p("1.word\n12.") } },
        { "the rest after the marker is not trimmed again", "2.  two\n3.\tx",
            { number("2.", " two"), number("3.", "x") } },
        { "each quoted line is a quotation", "> a\n> b\n>c", { quote("a"), quote("b"), p(">c") } },
        { "code keeps indentation and blank lines", "```swift\n  indented\n\n# not a heading\n```",
            { code("  indented\n\n# not a heading") } },
        { "backticks inside a tilde fence", "~~~\n```\n~~~", { code("```") } },
        { "any backtick line closes a backtick fence", "```\nx\n```more\nafter", { code("x"), p("after") } },
        { "an empty fence", "```\n```", { code("") } },
        { "a table, its separator dropped", "|a|b|\n|---|:---:|\n| 1 | 2 |",
            { table({ { "a", "b" }, { "1", "2" } }) } },
        { "a separator anywhere is dropped", "|a|\n|---:|\n|b|\n|:---|", { table({ { "a" }, { "b" } }) } },
        { "two hyphens make a data row", "|--|--|", { table({ { "--", "--" } }) } },
        { "a bar only in the middle is text", "a | b", { p("a | b") } },
        { "a lone bar is dropped, two make one empty cell", "|\n||", { table({ { "" } }) } },
        { "only separators make no table", "|---|\n|---|", {} },
        { "a blank line makes two tables", "|a|\n\n|b|", { table({ { "a" } }), table({ { "b" } }) } },
        { "rows keep their own lengths", "|a|b|c|\n|d|", { table({ { "a", "b", "c" }, { "d" } }) } },
        { "a paragraph at the end", "end", { p("end") } },
        { "an unclosed fence runs to the end", "```\ncode\n\nmore", { code("code\n\nmore") } },
        { "carriage return and line feed are one line end", "a\r\nb\r\n\r\nc", { p("a\nb"), p("c") } },
        { "code lines are not doubled", "```\r\nx\r\n  y\r\n```", { code("x\n  y") } },
        { "every other line end", "a\rb\u2028c\u2029d\u0085e", { p("a\nb\nc\nd\ne") } },
        { "a lone carriage return ends a code line", "```\rx\r\r```", { code("x\n") } },
    };
    for (const BlockCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Comparing the lists needs Block equality. On a mismatch the blocks are printed with
        // PrintTo above.
        EXPECT_EQ(MarkdownBlocks::parse(c.markdown), c.blocks);
    }
}

// The text is four blocks: a heading, a table, a code block and a rule. runs gives one list of
// runs per text, so the heading has one list and the table has one per cell. Code and rules have
// none.
TEST(MarkdownBlocks, CarriesTheInlineRunsOfEveryText)
{
    const MarkdownBlocks blocks(u"# *Hi*\n|**a**|b|\n\n```\n*x*\n```\n---");
    ASSERT_EQ(blocks.blocks().size(), 4);
    using Mark = MarkdownInline::Mark;
    EXPECT_EQ(blocks.runs(0), (QList<MarkdownBlocks::Runs> { { { "Hi", Mark::Emphasis, {} } } }));
    EXPECT_EQ(
        blocks.runs(1), (QList<MarkdownBlocks::Runs> { { { "a", Mark::Strong, {} } }, { { "b", {}, {} } } }));
    EXPECT_TRUE(blocks.runs(2).isEmpty()); // code is shown as written
    EXPECT_TRUE(blocks.runs(3).isEmpty());
}

} // namespace
} // namespace qh
