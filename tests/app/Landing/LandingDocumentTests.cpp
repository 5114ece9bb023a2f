/*
 * Checks LandingDocument end to end. The text is the title as a level-one heading, a blank line,
 * then the markdown. The file name is derived from the title. save writes UTF-8 and returns an
 * empty optional on success or a message on failure. print writes a PDF, which SourceReader reads
 * back to check the page count, the order and that every paragraph is complete.
 */
#include "Landing/LandingDocument.h"

#include "Sources/SourceReader.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QTemporaryDir>

namespace qh {
namespace {

// A landing with a fresh id, the given title and the kind "Project plan". Its default markdown is
// a heading and one line.
Landing landingTitled(
    const QString& title, const QString& markdown = QStringLiteral("## Plan\n\nCook together."))
{
    Landing landing;
    landing.id = QUuid::createUuid();
    landing.title = title;
    landing.kind = QStringLiteral("Project plan");
    landing.markdown = markdown;
    return landing;
}

TEST(LandingDocumentTest, TheTextAndTheFileNameComeFromTheTitle)
{
    EXPECT_EQ(LandingDocument::text(landingTitled("Dinner", "Body\n")), "# Dinner\n\nBody\n");
    // A colon and a slash each become a hyphen. A title of only spaces falls back to
    // "Quillhaven.md".
    const struct {
        const char* title;
        const char* name;
    } cases[] = {
        { "Dinner pilot", "Dinner pilot.md" },
        { "Plan: a/b", "Plan- a-b.md" },
        { "   ", "Quillhaven.md" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(LandingDocument::fileName(landingTitled(c.title)), c.name);
    }
}

TEST(LandingDocumentTest, SavingWritesTheTextAsUtf8OrSaysWhyNot)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("Plan.md");
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // The old content is longer than the new text, so the read-back also shows the file was
    // truncated, not overwritten in place.
    old.write("an older, longer file that must go entirely");
    old.close();
    const Landing landing = landingTitled(QStringLiteral("Café “plan”"), QStringLiteral("- one\n- two"));
    // An empty result means the save worked. The markdown "- two" has no final line feed, so save
    // adds one.
    EXPECT_FALSE(LandingDocument::save(landing, path));
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), QStringLiteral("# Café “plan”\n\n- one\n- two\n").toUtf8());
    written.close();
    // A document that already ends its last line gets no second line feed.
    EXPECT_FALSE(LandingDocument::save(landingTitled("Dinner", "Body\n"), path));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), QByteArray("# Dinner\n\nBody\n"));

    // A folder standing where the file should go refuses it, whatever the rights.
    const QString taken = folder.filePath("Taken.md");
    ASSERT_TRUE(QDir().mkdir(taken));
    // The directory is left in place, and the message explaining the failure is not empty.
    const std::optional<QString> refused = LandingDocument::save(landing, taken);
    ASSERT_TRUE(refused);
    EXPECT_FALSE(refused->isEmpty());
    EXPECT_TRUE(QFileInfo(taken).isDir());
}

TEST(LandingDocumentTest, PrintingToAPdfPutsTheTitleFirstAndBreaksLongDocumentsIntoPages)
{
    // 120 paragraphs, enough text for at least three PDF pages.
    QString markdown;
    for (int i = 1; i <= 120; ++i)
        markdown += QStringLiteral("Paragraph %1 says the neighbours cook in turns and share the cost.\n\n")
                        .arg(i);
    QTemporaryDir folder;
    const QString path = folder.filePath("plan.pdf");
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    LandingDocument::print(landingTitled(QStringLiteral("Neighbourhood dinner pilot"), markdown), printer);

    const auto read = SourceReader::readFile(path, CancellationToken::none());
    ASSERT_TRUE(read);
    ASSERT_TRUE(read->pages);
    EXPECT_GE(*read->pages, 3);
    // simplified() collapses line wraps and spaces, so a paragraph wrapped across lines still
    // matches the phrase searched for.
    const QString text = read->text.simplified();
    const qsizetype title = text.indexOf("Neighbourhood dinner pilot");
    ASSERT_GE(title, 0);
    // The trailing space keeps "Paragraph 1 " from matching "Paragraph 10" and later paragraphs.
    EXPECT_LT(title, text.indexOf("Paragraph 1 "));
    // Every paragraph is on paper whole: none is lost or cut at a page break.
    for (int i = 1; i <= 120; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(text.count(QStringLiteral("Paragraph %1 says the neighbours cook in turns").arg(i)), 1);
    }
}

} // namespace
} // namespace qh
