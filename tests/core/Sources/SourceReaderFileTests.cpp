/*
 * Tests reading documents from disk through SourceReader::readFile, and the format readers
 * PdfText, OfficeText and RtfText directly. The inputs are fixtures from SourceFixtures written to
 * files by writeFixture. The tests check PDF page markers and document names, that each supported
 * file kind comes back as text, which errors each unreadable file gives, the limits on PDF pages
 * and archive members, and how RTF groups, escapes and code pages are decoded.
 */
#include "Sources/OfficeText.h"
#include "Sources/PdfText.h"
#include "Sources/RtfText.h"
#include "Sources/SourceReader.h"
#include "core/Sources/SourceFixtures.h"

#include <gtest/gtest.h>

namespace qh {
namespace {

using test::writeFixture;

Expected<SourceDoc, SourceReadError> readFile(const QString& path)
{
    // Every read here runs without cancellation.
    return SourceReader::readFile(path, CancellationToken::none());
}

const QByteArray sentence = "The harbour master keeps the tide tables for every pier.";

TEST(SourceReaderPdf, PagesWithTextGetMarkersByTheirOwnNumber)
{
    const QString path
        = writeFixture("tide-tables.pdf", test::tinyPdf({ "First page " + sentence, "", sentence }));
    const auto read = readFile(path);
    ASSERT_TRUE(read) << read.error().description().toStdString();
    EXPECT_EQ(read->kind, SourceDoc::Kind::Pdf);
    // The empty second page still counts in pages but gets no marker; the third page keeps its own
    // number.
    EXPECT_EQ(read->pages, 3);
    EXPECT_TRUE(read->text.startsWith("[p. 1]\nFirst page")) << read->text.toStdString();
    EXPECT_FALSE(read->text.contains("[p. 2]"));
    EXPECT_TRUE(read->text.contains("\n[p. 3]\n" + sentence));
    EXPECT_EQ(read->location, path);
    // A bare-word file name gives way to the first line.
    EXPECT_EQ(read->name, "First page The harbour master keeps the tide tables for every pier.");
}

TEST(SourceReaderPdf, TitleNamesTheDocumentAndUnreadableFilesAreUnsupported)
{
    const auto titled = readFile(writeFixture("scan.pdf", test::tinyPdf({ sentence }, "Harbour Rules")));
    ASSERT_TRUE(titled);
    EXPECT_EQ(titled->name, "Harbour Rules");

    // Bytes that cannot be parsed as a PDF are unsupported. A readable PDF whose pages hold no
    // text is empty instead.
    EXPECT_EQ(readFile(writeFixture("broken.pdf", "%PDF-1.4 nothing else")).error(),
        SourceReadError::unsupported());
    EXPECT_EQ(
        readFile(writeFixture("blank.pdf", test::tinyPdf({ "", "" }))).error(), SourceReadError::empty());
}

TEST(SourceReaderPdf, StopsAfterThePageThatPassesTheLimit)
{
    // The sentence is 56 characters, so a page holds about 113. The first page stays under the
    // limit of 150, the second passes it, and reading stops there.
    const QByteArray page = sentence + "\n" + sentence;
    const auto pdf = PdfText::read(test::tinyPdf({ page, page, page, page }), 150, CancellationToken::none());
    ASSERT_TRUE(pdf);
    EXPECT_TRUE(pdf->stoppedEarly);
    EXPECT_TRUE(pdf->text.contains("[p. 2]"));
    EXPECT_FALSE(pdf->text.contains("[p. 3]"));

    CancellationToken cancelled;
    cancelled.cancel();
    EXPECT_EQ(PdfText::read(test::tinyPdf({ page }), 1000, cancelled).error(), SourceReadError::cancelled());
}

TEST(SourceReaderFiles, ReadsEachKindOfDocument)
{
    const QString words = QString::fromLatin1(sentence);
    struct Case {
        const char* name;
        QString fileName;
        QByteArray bytes;
        QString expectedText;
    };
    const Case cases[] = {
        { "markdown", "notes.md", "# Tides\n\n" + sentence, "# Tides\n\n" + words },
        { "html file", "page.html", "<p>Tides</p><script>x</script>" + sentence, "Tides\n " + words },
        { "no extension", "README", sentence, words },
        { "docx", "report.docx", test::docx({ "Tides", words }), "Tides\n" + words },
        { "odt", "report.odt", test::odt({ "Tides", words }), "Tides\n" + words },
        { "rtf", "memo.rtf",
            R"({\rtf1\ansi\ansicpg1252{\fonttbl{\f0 Times;}}{\*\generator Writer;}\f0 Caf\'e9 \u8212? )"
                + sentence + R"(\par Next})",
            QStringLiteral("Caf\u00e9 \u2014 ") + words + "\nNext" },
        { "rtfd", "memo.rtfd/TXT.rtf", R"({\rtf1\ansi )" + sentence + "}", words },
        { "webarchive", "saved.webarchive",
            test::webArchive("<title>T</title><p>" + sentence.toUpper() + "</p>", "UTF-8"),
            "T " + words.toUpper() },
        { "legacy doc through catdoc", "old.doc", sentence, words },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString path = writeFixture(c.fileName, c.bytes);
        // Chopping the 8 characters "/TXT.rtf" leaves the ".rtfd" folder path, which is what the
        // reader is given.
        if (path.endsWith("/TXT.rtf"))
            path.chop(8);
        const auto read = readFile(path);
        ASSERT_TRUE(read) << read.error().description().toStdString();
        // Every kind in this list reads as Text, while PDFs read as Pdf.
        EXPECT_EQ(read->kind, SourceDoc::Kind::Text);
        EXPECT_EQ(read->text, c.expectedText);
    }
}

TEST(SourceReaderFiles, RefusesWhatItCannotRead)
{
    EXPECT_EQ(readFile(writeFixture("picture.png", sentence)).error(), SourceReadError::unsupported());
    // 0xE9 alone is not valid UTF-8, so this .txt fails to read rather than being refused as
    // unsupported.
    EXPECT_EQ(readFile(writeFixture("latin1.txt", "Caf\xe9 " + sentence)).error().kind(),
        SourceReadError::Kind::Failure);
    // A .docx that is not a zip archive is refused as unsupported, while a missing file is a
    // failure.
    EXPECT_EQ(readFile(writeFixture("fake.docx", sentence)).error(), SourceReadError::unsupported());
    EXPECT_EQ(readFile("/nonexistent/notes.md").error().kind(), SourceReadError::Kind::Failure);
}

TEST(SourceReaderFiles, ArchiveMembersAreReadToTheLimitOnly)
{
    // A member that inflates far beyond its archive: only the limit is read.
    const QByteArray huge = "<w:document xmlns:w=\"w\"><w:body><w:p><w:t>" + QByteArray(4 << 20, 'a');
    // 4 MiB of one letter compresses to little; with a limit of 1 << 20 (1,048,576), the text
    // stays within it and is marked cut.
    const auto read = OfficeText::readData(test::zipArchive({ { "word/document.xml", huge } }),
        OfficeText::Format::Docx, 1 << 20, CancellationToken::none());
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->cut);
    EXPECT_LE(read->text.size(), 1 << 20);
}

TEST(SourceReaderRtf, ReadsGroupsDestinationsAndCodePages)
{
    struct Case {
        const char* name;
        QByteArray rtf;
        QString text;
    };
    const Case cases[] = {
        { "escaped braces and backslash", R"({\rtf1 a\{b\}c\\d})", "a{b}c\\d" },
        { "skipped destinations", R"({\rtf1{\info{\title T}}{\*\unknown x}{\pict 0102}kept})", "kept" },
        { "unicode with a two-byte fallback", R"({\rtf1\uc2\u8364\'80\'80 euro})",
            QStringLiteral("\u20ac euro") },
        { "negative unicode", R"({\rtf1\u-3913?})", QStringLiteral("\uf0b7") },
        { "code page 1251", R"({\rtf1\ansi\ansicpg1251 \'cf\'f0\'e8})",
            QStringLiteral("\u041f\u0440\u0438") },
        { "tabs and lines", R"({\rtf1 a\tab b\line c})", "a\tb\nc" },
        { "binary data skipped", "{\\rtf1 a\\bin3 xyzb}", "ab" },
        { "unbalanced input still gives its text", "}}plain{", "plain" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RtfText::read(c.rtf), c.text);
    }
}

} // namespace
} // namespace qh
