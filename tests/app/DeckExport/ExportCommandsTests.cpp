/*
 * Tests the export commands, which ask for a save path, build the bytes and write the file on a
 * worker thread. SavePrompts stands in for the dialogs: it returns a preset answer, records each
 * proposed name and filter, and keeps every error and alert as a message/detail pair. Each test
 * sets the answer, calls an Exporter entry point, then calls finishWriting so that the worker's
 * write and anything it reports have landed before the file and alerts are checked. The picture
 * test also compares the PNG export with a whole-image BandedPicture render, which shows that
 * painting in bands changes no pixels.
 */
#include "DeckExport/ExportCommands.h"

#include "App/AppPrompts.h"
#include "DeckExport/BandedPicture.h"
#include "Store/Exchange.h"
#include "core/TestDecks.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <algorithm>

namespace qh {
namespace {

// Answers the save dialog with a fixed path (or a cancel) and keeps the alerts.
class SavePrompts final : public AppPrompts {
public:
    // The path chooseSaveFile hands back; leaving it empty plays a cancelled dialog.
    std::optional<QString> answer;
    QStringList proposed;
    QStringList filters;
    QList<std::pair<QString, QString>> alerts;

    SaveFailureChoice askSaveFailure(const OpenDeck&) override { return SaveFailureChoice::Stay; }
    std::optional<QString> chooseExportFile(const QString&) override { return std::nullopt; }
    std::optional<QString> chooseImportFile() override { return std::nullopt; }
    std::optional<QString> chooseBackup(const QString&) override { return std::nullopt; }
    // Stored with an empty detail so errors and alerts are checked in one list.
    void showError(const QString& text) override { alerts.append({ text, {} }); }
    void showFolder(const QString&) override { }
    // The only save prompt that answers; it keeps the suggested name and filter so tests can check
    // what the command proposed.
    std::optional<QString> chooseSaveFile(const QString& name, const QString& filter, const QString&) override
    {
        proposed.append(name);
        filters.append(filter);
        return answer;
    }
    void alert(const QString& message, const QString& detail) override { alerts.append({ message, detail }); }
};

QByteArray contentsOf(const QString& path)
{
    QFile file(path);
    // A file that can't be opened reads as an empty array, so a missing file compares equal to
    // empty content.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The file is written on a worker: what it and the alerts hold once that is done.
void finishWriting()
{
    // Waiting for the pool means the worker's write has finished; processEvents then runs queued
    // events so anything the worker sent back to this thread, such as an alert, arrives before the
    // test looks.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
}

TEST(ExportCommands, MarkdownProposesTheSafeNameAndWritesTheOutline)
{
    QTemporaryDir folder;
    SavePrompts prompts;
    Project deck = test::makeDeck(QStringLiteral("Plan: Q3/Q4"));
    prompts.answer = folder.filePath(QStringLiteral("plan.md"));
    QObject owner;
    Exporter::exportMarkdown(&owner, prompts, deck);
    finishWriting();
    // The colon and both slashes each become a hyphen, and ".md" is appended: "Plan: Q3/Q4" gives
    // "Plan- Q3-Q4.md".
    EXPECT_EQ(prompts.proposed, QStringList { "Plan- Q3-Q4.md" });
    // The outline, its last line ended.
    EXPECT_EQ(contentsOf(*prompts.answer), Exchange::markdown(deck).toUtf8() + '\n');
    EXPECT_TRUE(prompts.alerts.isEmpty());

    // Cancelled: nothing written, nothing said.
    prompts.answer.reset();
    Exporter::exportMarkdown(&owner, prompts, deck);
    finishWriting();
    // Only the file from the first export is there, so the cancelled one wrote nothing.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList { "plan.md" });
    EXPECT_TRUE(prompts.alerts.isEmpty());
}

TEST(ExportCommands, AFailedWriteAlertsAndLeavesTheOldFileWhole)
{
    QTemporaryDir folder;
    SavePrompts prompts;
    const QString target = folder.filePath(QStringLiteral("deck.md"));
    {
        QFile old(target);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("before");
    }
    prompts.answer = target;
    QObject owner;
    // save returns whether the dialog was asked; the producer here yields no data, only an error
    // message.
    const bool asked = Exporter::save(
        &owner, prompts, QStringLiteral("Deck"), QStringLiteral("Markdown (*.md)"), QStringLiteral("md"), [] {
            return Exporter::Bytes { {}, QStringLiteral("The bytes couldn't be made.") };
        });
    EXPECT_TRUE(asked);
    // A failed producer gives one alert titled "Couldn't export" with the producer's message as
    // detail, and the existing file keeps its old bytes.
    ASSERT_EQ(prompts.alerts.size(), 1);
    EXPECT_EQ(prompts.alerts.first().first, QStringLiteral("Couldn't export"));
    EXPECT_EQ(prompts.alerts.first().second, QStringLiteral("The bytes couldn't be made."));
    EXPECT_EQ(contentsOf(target), "before");

    // A folder that can't take files: the system's reason, no partial file.
    prompts.alerts.clear();
    // The parent is a plain file, so creating the target fails inside the worker.
    prompts.answer = target + QStringLiteral("/inside.md"); // under a plain file
    Exporter::exportMarkdown(&owner, prompts, test::makeDeck(QStringLiteral("Deck")));
    EXPECT_TRUE(prompts.alerts.isEmpty()) << "the write is not waited for";
    finishWriting();
    ASSERT_EQ(prompts.alerts.size(), 1);
    // The detail carries the system's reason, so it is never empty.
    EXPECT_FALSE(prompts.alerts.first().second.isEmpty());
    EXPECT_EQ(contentsOf(target), "before");
}

TEST(ExportCommands, ThePictureIsAPngOfTheTableAtTwicePointSize)
{
    Card root = test::cardAt(1);
    root.origin = CardOrigin::Root;
    root.width = 300;
    root.height = 200;
    Card far = test::cardAt(2, 1);
    far.x = 700;
    far.y = 600;
    far.width = 300;
    far.height = 200;
    const Project deck = test::deckOf({ root, far });
    QList<double> heard;
    const Exporter::Bytes bytes = Exporter::picture(deck, DeckTheme::paperLight(), QStringLiteral("pencil"),
        CancellationToken(), [&](double share) { heard.append(share); });
    ASSERT_FALSE(bytes.error);
    const QImage image = QImage::fromData(bytes.data, "png");
    // At twice point size, 2320 × 1920 pixels is a 1160 × 960 point picture around the two cards.
    EXPECT_EQ(image.size(), QSize(2320, 1920));
    // Progress shares never go down, come more than once and end at exactly 1.
    EXPECT_TRUE(std::is_sorted(heard.begin(), heard.end()));
    EXPECT_GT(heard.size(), 1);
    EXPECT_DOUBLE_EQ(heard.last(), 1);
    // Band by band, each painted into its thread's own rows and made into strips there,
    // the same pixels as the picture painted whole.
    const QRectF bounds = *ExportCanvas::pictureBounds(deck);
    const QImage whole
        = BandedPicture(ExportCanvas { deck, DeckTheme::paperLight(), ConnectionStyle::Pencil, bounds })
              .render(ExportCanvas::pictureScale(bounds), CancellationToken());
    // Both sides are compared as RGB32 so a difference in image format alone can't fail the check.
    EXPECT_EQ(image.convertToFormat(QImage::Format_RGB32), whole);

    const Exporter::Bytes empty
        = Exporter::picture(test::deckOf({}), DeckTheme::paperLight(), QStringLiteral("ink"));
    // A deck with no cards has no picture bounds, so the export reports an error.
    EXPECT_TRUE(empty.error);
}

} // namespace
} // namespace qh
