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

TEST(LandingDocumentTest, PrintingToAPdfPutsTheTitleFirstAndBreaksLongDocumentsIntoPages)
{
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
    const QString text = read->text.simplified();
    const qsizetype title = text.indexOf("Neighbourhood dinner pilot");
    ASSERT_GE(title, 0);
    EXPECT_LT(title, text.indexOf("Paragraph 1 "));
    // Every paragraph is on paper whole: none is lost or cut at a page break.
    for (int i = 1; i <= 120; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(text.count(QStringLiteral("Paragraph %1 says the neighbours cook in turns").arg(i)), 1);
    }
}

} // namespace
} // namespace qh
