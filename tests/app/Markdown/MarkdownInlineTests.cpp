/*
 * Checks the inline Markdown parser against a table of sources and the exact list of runs each
 * should yield, where a run is text, a set of marks and an optional link address. It also checks
 * which link addresses the parser treats as ones that open. The helpers plain, markedRun and link
 * build the expected runs, and PrintTo lets gtest print a run when a comparison fails. The cases
 * show that matched delimiters become marks and unmatched ones stay as typed. Code spans hide any
 * marks inside them, and a link whose address does not open keeps only its label as plain text.
 */
#include "Markdown/MarkdownInline.h"

#include <gtest/gtest.h>

#include <ostream>

namespace qh {

// gtest finds this overload by argument-dependent lookup in namespace qh, so a failed comparison
// prints each run's text, its marks as an integer and, only when there is one, its link.
void PrintTo(const MarkdownInline::Run& run, std::ostream* out)
{
    *out << '"' << run.text.toStdString() << "\" marks " << int(run.marks.toInt());
    // An empty link means the run is not a link, so nothing more is printed for it.
    if (!run.link.isEmpty())
        *out << " link " << run.link.toStdString();
}

namespace {

using Mark = MarkdownInline::Mark;
using Marks = MarkdownInline::Marks;
using Run = MarkdownInline::Run;

Run plain(const char* text)
{
    // The aggregate order is text, marks, link; empty braces give no marks and no address.
    return { QString::fromUtf8(text), {}, {} };
}
Run markedRun(const char* text, Marks marks)
{
    return { QString::fromUtf8(text), marks, {} };
}
// marks defaults to none, so link(text, address) is an unmarked link run; a styled part of a
// label, such as the emphasised word, passes its marks here.
Run link(const char* text, const char* address, Marks marks = {})
{
    return { QString::fromUtf8(text), marks, QString::fromUtf8(address) };
}

// One row of the table: name labels a failure through SCOPED_TRACE, text is the source, and runs
// is the whole expected output.
struct InlineCase {
    const char* name;
    QString text;
    QList<Run> runs;
};

TEST(MarkdownInline, MarksMatchedDelimitersAndLeavesTheRestAsWritten)
{
    // Converted to Marks once so rows can combine them with |, as in em | strong for triple stars.
    const Marks em = Mark::Emphasis;
    const Marks strong = Mark::Strong;
    // Notable rows: in the rule of three, the closing pair of stars closes only the single opener
    // and leaves one star as text. A link with an empty address loses its brackets but keeps its
    // label, while brackets with no address part stay as typed. A label that holds a link keeps
    // the inner link and leaves the outer brackets and address as text.
    const QList<InlineCase> cases = {
        { "empty", "", {} },
        { "plain text", "just words", { plain("just words") } },
        { "emphasis and strong", "*em* and **strong**",
            { markedRun("em", em), plain(" and "), markedRun("strong", strong) } },
        { "underscores", "__s__ _e_", { markedRun("s", strong), plain(" "), markedRun("e", em) } },
        { "both at once", "***both***", { markedRun("both", em | strong) } },
        { "nested", "*a **b** c*",
            { markedRun("a ", em), markedRun("b", em | strong), markedRun(" c", em) } },
        { "strikethrough of one or two tildes", "~~gone~~ ~one~",
            { markedRun("gone", Mark::Strike), plain(" "), markedRun("one", Mark::Strike) } },
        { "three tildes are text", "~~~x~~~", { plain("~~~x~~~") } },
        { "a code span hides marks", "`a *b*` c", { markedRun("a *b*", Mark::Code), plain(" c") } },
        { "a longer fence holds a backtick", "`` a`b ``", { markedRun("a`b", Mark::Code) } },
        { "code spans join lines", "`a\nb`", { markedRun("a b", Mark::Code) } },
        { "emphasis around code", "*`x`*", { markedRun("x", em | Mark::Code) } },
        { "unmatched delimiters stay", "**unclosed *a _b `c [d ~e", { plain("**unclosed *a _b `c [d ~e") } },
        { "a lone star between spaces", "a * b", { plain("a * b") } },
        { "underscores inside words", "snake_case_name", { plain("snake_case_name") } },
        { "stars inside words", "un*frigging*believable",
            { plain("un"), markedRun("frigging", em), plain("believable") } },
        { "rule of three", "*a**", { markedRun("a", em), plain("*") } },
        { "escapes", "\\*not\\* \\a", { plain("*not* \\a") } },
        { "line feeds and spaces stay", "one\ntwo  three", { plain("one\ntwo  three") } },
        { "HTML and entities stay literal", "<b>bold</b> &amp; <!-- x -->",
            { plain("<b>bold</b> &amp; <!-- x -->") } },
        { "a link", "see [the *site*](https://example.com/a_(b)) now",
            { plain("see "), link("the ", "https://example.com/a_(b)"),
                link("site", "https://example.com/a_(b)", em), plain(" now") } },
        { "a link with a title", "[a](https://x.example \"Title\")", { link("a", "https://x.example") } },
        { "a link in angle brackets", "[a](<https://x.example/b>)", { link("a", "https://x.example/b") } },
        { "a mail link", "[me](mailto:me@example.com)", { link("me", "mailto:me@example.com") } },
        { "no link inside a link", "[a [b](https://in.example)](https://out.example)",
            { plain("[a "), link("b", "https://in.example"), plain("](https://out.example)") } },
        { "an unfinished link is text", "[a](https://x.example", { plain("[a](https://x.example") } },
        { "brackets alone are text, an empty address opens nothing", "[a] (c) [b]()",
            { plain("[a] (c) b") } },
        { "a script link shows its label plainly", "[x](javascript:alert(1))", { plain("x") } },
        { "a file link shows its label plainly", "[x](file:///etc/passwd)", { plain("x") } },
        { "a relative link shows its label plainly", "[x](notes.md)", { plain("x") } },
        { "autolink", "go <https://a.example/x>",
            { plain("go "), link("https://a.example/x", "https://a.example/x") } },
        { "mail autolink", "<me@example.com>", { link("me@example.com", "mailto:me@example.com") } },
        { "a script autolink stays plain", "<javascript:alert(1)>", { plain("javascript:alert(1)") } },
        { "angle brackets with spaces", "a < b > c", { plain("a < b > c") } },
    };
    // Every row runs even after one fails, and SCOPED_TRACE names the failing row.
    for (const InlineCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Whole run lists are compared, so an extra split, a missing run or a wrong address all
        // fail.
        EXPECT_EQ(MarkdownInline::parse(c.text), c.runs);
    }
}

TEST(MarkdownInline, OpensOnlyWebAndMailAddresses)
{
    // Each address is paired with whether opens accepts it. Only http and https, in any letter
    // case, and mailto pass, and only with something after the scheme. Other schemes, bare paths
    // or hosts, a leading space, an embedded line feed and the empty string are refused.
    const struct {
        const char* address;
        bool opens;
    } cases[] = {
        { "https://example.com/a?b=c#d", true },
        { "http://example.com", true },
        { "HTTPS://EXAMPLE.COM", true },
        { "https://de.wikipedia.org/wiki/K\u00f6ln", true },
        { "mailto:someone@example.com", true },
        { "http://", false },
        { "https:example.com", false },
        { "mailto:", false },
        { "javascript:alert(1)", false },
        { "JavaScript:alert(1)", false },
        { "file:///etc/passwd", false },
        { "data:text/html,<script>alert(1)</script>", false },
        { "ftp://example.com", false },
        { "quillhaven-page://site/index.html", false },
        { "smb://server/share", false },
        { "/etc/passwd", false },
        { "example.com", false },
        { " https://example.com", false },
        { "https://example.com\nfile:///x", false },
        { "", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        // Addresses go through fromUtf8 so non-ASCII characters in the table are read as UTF-8.
        EXPECT_EQ(MarkdownInline::opens(QString::fromUtf8(c.address)), c.opens);
    }
}

} // namespace
} // namespace qh
