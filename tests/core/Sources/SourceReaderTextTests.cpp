/*
 * Exercises the text side of SourceReader: HTML turned into plain text, the page title and meta
 * description, and finish, which tidies a SourceDoc, names it, enforces a minimum readable length
 * and caps its size. readPasted and lead are checked too. The helper document builds a SourceDoc
 * with only kind, name and text set. longLine is a first line too long to serve as a name, so
 * naming must fall back on the given name.
 */
#include "Sources/SourceReader.h"

#include <gtest/gtest.h>

namespace qh {
namespace {

using SourceReader::finish;

SourceDoc document(SourceDoc::Kind kind, const QString& name, const QString& text)
{
    SourceDoc doc;
    doc.kind = kind;
    doc.name = name;
    doc.text = text;
    return doc;
}

const QString longLine
    = QStringLiteral("This first line runs on and on, well past the ninety characters that "
                     "a heading may have, so it is no name.");

TEST(SourceReaderHtml, PageStepsGiveThePatternsResults)
{
    struct Case {
        const char* name;
        QString html;
        QString text;
    };
    // In the expected text each dropped element or ordinary tag becomes one space, block ends
    // become line feeds, and a < with no closing > is kept. The last case shows that
    // case-insensitive matching folds U+017F to s, so that tag opens a script element.
    const Case cases[] = {
        { "dropped elements in any case", "a<SCRIPT>x()</script>b<Style>p{}</STYLE>c<nav>n</nav>d",
            "a b c d" },
        { "each match ends at the nearest close", "<aside>1</aside>keep<aside>2</aside>", " keep " },
        { "an unclosed element stays and loses its tag", "a<script>never closed", "a never closed" },
        { "name prefix matches like the pattern", "<navigation>x</nav>y", " y" },
        { "block ends become line feeds", "one<br>two</p>three</H2>four</div>", "one\ntwo\nthree\nfour\n" },
        { "block-end pattern takes attributes", "a<br class=\"x\"/>b</li >c", "a\nb\nc" },
        { "other tags become spaces", "<p>x<b>y</b></p>", " x y \n" },
        { "an empty pair and a lone < stay", "1 <> 2 < 3", "1 <> 2 < 3" },
        { "a stray < runs to the next >", "a <b c> d", "a   d" },
        { "entities", "&lt;b&gt; &amp; &quot;q&quot; &#39; &mdash;&hellip;&nbsp;.",
            "<b> & \"q\" ' \u2014\u2026 ." },
        { "long s folds to s", "a<\u017Fcript>x</script>b", "a b" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SourceReader::htmlToText(c.html), c.text);
    }
}

TEST(SourceReaderHtml, TitleAndDescription)
{
    // Entities are decoded, inner tags removed, and whitespace runs, line feeds included, collapse
    // to one space.
    EXPECT_EQ(SourceReader::htmlTitle("<head><title lang=en>Fish &amp;\n <i>Chips</i></title></head>"),
        QString("Fish & Chips"));
    // An empty or unclosed title gives no title rather than an empty string.
    EXPECT_EQ(SourceReader::htmlTitle("<title></title>"), std::nullopt);
    EXPECT_EQ(SourceReader::htmlTitle("<title>never closed"), std::nullopt);
    EXPECT_EQ(SourceReader::htmlTitle("no title"), std::nullopt);

    struct Case {
        const char* name;
        QString html;
        std::optional<QString> description;
    };
    // Attribute names match unevenly: NAME and Description in capitals are found but CONTENT is
    // not. An empty plain description falls back to og:description, and spaces inside content
    // collapse.
    const Case cases[] = {
        { "plain description", R"(<meta name="description" content="A  page &amp; more">)", "A page & more" },
        { "apostrophe inside double quotes", R"(<META NAME='Description' content="what's new">)",
            "what's new" },
        { "og fallback when plain is empty",
            R"(<meta name="description" content=""><meta property="og:description" content='From og'>)",
            "From og" },
        { "attribute name in capitals is not found", R"(<meta name="description" CONTENT="x">)",
            std::nullopt },
        { "no meta", "<p>text</p>", std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SourceReader::htmlDescription(c.html), c.description);
    }
}

TEST(SourceReaderFinish, NamesDocuments)
{
    using Kind = SourceDoc::Kind;
    struct Case {
        const char* name;
        SourceDoc doc;
        QString expected;
    };
    // body carries every case past the minimum length, so only the name is compared.
    const QString body = QStringLiteral("\nEnough words follow here to pass the smallest readable length.");
    // A bare-word name gives way to a # heading or a short first line, while a name with a space
    // is kept. Web pages look only at headings. When nothing qualifies, a bare name is title-cased
    // with _ and - as spaces. In the CRLF case the \r\n is not a line break, so the first line
    // runs into longLine and is too long.
    const Case cases[] = {
        { "heading names a bare-word file", document(Kind::Text, "notes", "intro\n# Trip plan" + body),
            "Trip plan" },
        { "first line names a bare-word file", document(Kind::Text, "notes", "Trip plan" + body),
            "Trip plan" },
        { "a name with a space stays", document(Kind::Text, "my notes", "# Trip plan" + body), "my notes" },
        { "bare words are spelled out", document(Kind::Text, "my_report-FINAL", longLine + body),
            "My Report Final" },
        { "web pages take only headings", document(Kind::Web, "example", "First line" + body), "Example" },
        { "a paste takes its heading", document(Kind::Paste, "Some pasted words", "x\n# Heading" + body),
            "Heading" },
        { "CRLF is no line feed when naming", document(Kind::Text, "notes", "Line one\r\n" + longLine),
            "Notes" },
        { "a name of 13 words is cut to 12", document(Kind::Web, "a b c d e f g h i j k l m", body),
            "a b c d e f g h i j k l" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto finished = finish(c.doc);
        ASSERT_TRUE(finished);
        EXPECT_EQ(finished->name, c.expected);
    }
}

TEST(SourceReaderFinish, CleansCountsAndCuts)
{
    // Ends are trimmed, CRLF becomes LF, four line feeds shrink to two, and the tab before b goes
    // while the space stays.
    const auto finished
        = finish(document(SourceDoc::Kind::Paste, "p", "  a\r\n\t b \n\n\n\n c" + longLine + "  \n"));
    ASSERT_TRUE(finished);
    EXPECT_EQ(finished->text, "a\n b \n\n c" + longLine);
    EXPECT_EQ(finished->truncated, std::nullopt);
    // With no cut, the original count equals the cleaned text's length.
    EXPECT_EQ(finished->originalCharacterCount, finished->text.size());

    // 40 characters fail, 41 pass, counted as the person sees them.
    EXPECT_EQ(
        finish(document(SourceDoc::Kind::Paste, "p", QString(40, u'x'))).error(), SourceReadError::empty());
    EXPECT_TRUE(finish(document(SourceDoc::Kind::Paste, "p", QString(41, u'x'))));
    // Forty e's each followed by a combining acute accent are 80 code units but 40 visible
    // characters, so this text still fails.
    EXPECT_FALSE(
        finish(document(SourceDoc::Kind::Paste, "p", QString(40, u'e') + QString(40, QChar(0x301)))));

    // 600005 characters are cut to 600000, truncated is set, and the count before the cut is kept.
    const auto cut = finish(document(SourceDoc::Kind::Text, "long text", QString(600005, u'y')));
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->text.size(), 600000);
    EXPECT_EQ(cut->truncated, true);
    EXPECT_EQ(cut->originalCharacterCount, 600005);

    // A reader that cut its input keeps the mark even when the text fits.
    SourceDoc marked = document(SourceDoc::Kind::Text, "file name", QString(50, u'z'));
    marked.truncated = true;
    EXPECT_EQ(finish(marked)->truncated, true);
}

TEST(SourceReaderPasted, NamesFromTheFirstLine)
{
    // Leading blank lines are skipped and the name is the first line's first eight words.
    const auto named = SourceReader::readPasted(
        "\n\nOne two three four five six seven eight nine ten\nand the rest of the pasted text goes here.");
    ASSERT_TRUE(named);
    EXPECT_EQ(named->name, "One two three four five six seven eight");
    EXPECT_EQ(named->kind, SourceDoc::Kind::Paste);
    EXPECT_TRUE(named->location.isEmpty());

    // CRLF lines: the whole text is the first line, clipped to 8 words.
    const auto crlf = SourceReader::readPasted("Alpha beta gamma\r\ndelta epsilon zeta eta theta iota kappa");
    ASSERT_TRUE(crlf);
    EXPECT_EQ(crlf->name, "Alpha beta gamma delta epsilon zeta eta theta");

    // Text under the minimum length gives this error message.
    EXPECT_EQ(
        SourceReader::readPasted("too short").error().description(), "There's no readable text in that.");
}

TEST(SourceReaderLead, OpensTheDocument)
{
    // The page marker and heading are dropped and list markers such as -, 2) and * are stripped.
    // Lines are joined with ". ", even after a ?, but a line ending in : is joined with a space.
    SourceDoc doc = document(SourceDoc::Kind::Pdf, "Field guide",
        "\n[p. 1]\n# Field guide\n- Birds of the coast\n2) Where they nest?\nNotes:\n* Gulls.");
    EXPECT_EQ(SourceReader::lead(doc), "Birds of the coast. Where they nest?. Notes: Gulls.");

    doc.text = QString("word ").repeated(40);
    // Forty words give a lead that splits into 26 pieces at spaces, so the lead is clipped by word
    // count.
    EXPECT_EQ(SourceReader::lead(doc).split(' ').size(), 26);
}

} // namespace
} // namespace qh
