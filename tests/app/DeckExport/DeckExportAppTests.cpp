/*
 * Drives the whole app through its export commands and checks what the user is shown and what ends
 * up on disk. The fixture seeds two settled decks and records one as the last project, so the app
 * opens it on start. Each test sets the save panel's answer in prompts before calling an export,
 * then either settles or polls the session's notice. The deck-file test reads the written file
 * back through Exchange. The film and picture tests follow the notice from rendering with a Stop
 * action to either saved with a Show action, or stopped with no file left behind.
 */
#include "DeckExport/ReplayVideo.h"

#include "DeckExport/ExportCommands.h"
#include "DeckExport/ExportJobs.h"

#include "Session/ProjectSession.h"
#include "Store/Exchange.h"
#include "app/App/AppTestSupport.h"
#include "app/Session/SessionStage.h"

#include <QFile>
#include <QImage>
#include <QTest>

namespace qh::apptest {
namespace {

using sessiontest::settledDeck;

class DeckExportAppTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        open = settledDeck("Trip");
        closed = settledDeck("Other: Q3/Q4");
        closed.updatedAt = open.updatedAt.addSecs(-60);
        seed({ open, closed });
        // Recording the open deck as the last project before start() is what makes the app open
        // it; the assertion below checks that it did.
        SettingsStore(folder.filePath("Settings.json"), {}).setLastProject(open.id);
        start();
        ASSERT_EQ(app->session()->project().id, open.id);
    }

    // Gives nullopt both when the file can't be opened and when Exchange can't decode it, so one
    // ASSERT_TRUE covers a missing file and a malformed one.
    std::optional<Project> readDeck(const QString& path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        auto decoded = Exchange::decode(file.readAll(), false);
        return decoded ? std::optional(*decoded) : std::nullopt;
    }
    // Empty when the session shows no notice, so waitFor can poll this without first checking that
    // a notice exists.
    QString noticeText() const
    {
        const auto& notice = app->session()->notice();
        return notice ? notice->text : QString();
    }

    Project open;
    Project closed;
};

TEST_F(DeckExportAppTest, TheDeckFileHoldsUnsavedEditsOrTheStoredDeck)
{
    // The edit is made but not saved, so the open deck's file has to come from the session rather
    // than the store.
    SessionStage::change(
        *app->session(), "Edit", [](Project& deck) { deck.constraints = QStringLiteral("Only trains"); });
    prompts.saveFile = folder.filePath("open.quillhaven");
    app->exportDeck(open.id);
    settle();
    const auto written = readDeck(*prompts.saveFile);
    ASSERT_TRUE(written);
    EXPECT_EQ(written->constraints, QStringLiteral("Only trains"));

    prompts.saveFile = folder.filePath("closed.quillhaven");
    app->exportDeck(closed.id);
    settle();
    const auto stored = readDeck(*prompts.saveFile);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->name, closed.name);
    // The proposed names show that the colon and both slashes in "Other: Q3/Q4" each become a
    // dash.
    EXPECT_EQ(prompts.proposedNames, (QStringList { "Trip.quillhaven", "Other- Q3-Q4.quillhaven" }));

    // A deck neither open nor stored: no panel, no alert.
    app->exportDeck(QUuid::createUuid());
    settle();
    EXPECT_EQ(prompts.proposedNames.size(), 2);
    EXPECT_TRUE(prompts.errors.isEmpty());
}

TEST_F(DeckExportAppTest, TheFilmRendersAwayFromTheWindowAndSaysWhenItIsSaved)
{
    prompts.saveFile = folder.filePath("trip.mp4");
    ReplayVideo::present(*app, DeckTheme::paperLight());
    EXPECT_EQ(prompts.proposedNames, QStringList { "Trip.mp4" });
    ASSERT_TRUE(app->session()->notice());
    EXPECT_TRUE(noticeText().startsWith(QStringLiteral("Rendering replay…")));
    EXPECT_EQ(app->session()->notice()->actionTitle, QStringLiteral("Stop"));
    // The render runs away from the window, so settle() isn't enough: the notice is polled for up
    // to a minute.
    EXPECT_TRUE(test::waitFor([&] { return noticeText() == QStringLiteral("Replay saved"); }, 60000))
        << noticeText().toStdString();
    EXPECT_EQ(app->session()->notice()->actionTitle, QStringLiteral("Show"));
    EXPECT_TRUE(QFile::exists(*prompts.saveFile));
}

TEST_F(DeckExportAppTest, StoppingTheFilmKeepsNoFile)
{
    prompts.saveFile = folder.filePath("stopped.mp4");
    ReplayVideo::present(*app, DeckTheme::paperLight());
    ASSERT_TRUE(app->session()->notice());
    app->session()->notice()->action(); // "Stop"
    ReplayVideo::stopAll();
    EXPECT_TRUE(test::waitFor([&] { return noticeText() == QStringLiteral("Replay stopped"); }, 10000))
        << noticeText().toStdString();
    EXPECT_FALSE(QFile::exists(*prompts.saveFile));
}

TEST_F(DeckExportAppTest, ThePictureShowsItsProgressWithStopAndSaysWhenItIsSaved)
{
    prompts.saveFile = folder.filePath("trip.png");
    Exporter::exportImage(*app, DeckTheme::paperLight());
    EXPECT_EQ(prompts.proposedNames, QStringList { "Trip.png" });
    ASSERT_TRUE(app->session()->notice());
    EXPECT_TRUE(noticeText().startsWith(QStringLiteral("Rendering picture…")));
    EXPECT_EQ(app->session()->notice()->actionTitle, QStringLiteral("Stop"));
    EXPECT_TRUE(test::waitFor([&] { return noticeText() == QStringLiteral("Picture saved"); }, 60000))
        << noticeText().toStdString();
    EXPECT_EQ(app->session()->notice()->actionTitle, QStringLiteral("Show"));
    // Loading the file as a QImage checks that it decodes as a picture, not only that it exists.
    EXPECT_FALSE(QImage(*prompts.saveFile).isNull());
    EXPECT_TRUE(prompts.errors.isEmpty());
}

TEST_F(DeckExportAppTest, StoppingThePictureKeepsNoFile)
{
    prompts.saveFile = folder.filePath("stopped.png");
    Exporter::exportImage(*app, DeckTheme::paperLight());
    ASSERT_TRUE(app->session()->notice());
    app->session()->notice()->action(); // "Stop"
    ExportJobs::stopAll();
    EXPECT_TRUE(test::waitFor([&] { return noticeText() == QStringLiteral("Picture stopped"); }, 10000))
        << noticeText().toStdString();
    EXPECT_FALSE(QFile::exists(*prompts.saveFile));
    EXPECT_TRUE(prompts.errors.isEmpty());
}

TEST_F(DeckExportAppTest, ADeckWithoutAStartingCardIsRefusedBeforeThePanel)
{
    // Every card made Ai leaves the deck without a Root card, which the replay refuses before the
    // save panel opens, so no name is proposed.
    SessionStage::change(*app->session(), "Edit", [](Project& deck) {
        for (const QUuid& id : deck.cards.sortedKeys()) {
            Card card = *deck.cards.find(id);
            card.origin = CardOrigin::Ai;
            deck.cards.insert(id, card);
        }
    });
    prompts.saveFile = folder.filePath("never.mp4");
    ReplayVideo::present(*app, DeckTheme::paperLight());
    EXPECT_TRUE(prompts.proposedNames.isEmpty());
    EXPECT_EQ(noticeText(), QStringLiteral("Couldn't render the replay: the deck has no starting card."));
    EXPECT_FALSE(QFile::exists(*prompts.saveFile));
}

} // namespace
} // namespace qh::apptest
