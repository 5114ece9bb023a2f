#include "app/App/AppTestSupport.h"

#include "Controls/SoftButton.h"
#include "Design/Theme/ThemeID.h"
#include "Session/ProjectSession.h"
#include "Settings/AboutSettings.h"
#include "Store/LibraryBackups.h"
#include "app/Session/SessionStage.h"

#include <QDir>
#include <QFile>

namespace qh::apptest {
namespace {

using sessiontest::settledDeck;

// "Back Up Now" pressed on the About pane over a library in a temporary folder.
class BackUpNowTest : public AppTest {
protected:
    void openDeck()
    {
        const Project trip = settledDeck("Trip");
        seed({ trip });
        SettingsStore(folder.filePath("Settings.json"), {}).setLastProject(trip.id);
        start();
        ASSERT_NE(app->session(), nullptr);
        ASSERT_EQ(app->session()->project().id, trip.id);
    }

    // Presses the button and waits until the pane takes it back, the backup done or not.
    void backUpNow()
    {
        const UpdateControls::CentreProbe never
            = [](QObject*, std::function<void(bool)> answer) { answer(false); };
        AboutSettings pane(app.get(), never, DeckTheme::make(ThemeID::Paper, false));
        SoftButton* button = pane.backUpButton();
        ASSERT_TRUE(button->isEnabled());
        button->click();
        ASSERT_TRUE(test::waitFor([button] { return button->isEnabled(); }, 20000));
        drain();
    }

    QString backupsFolder() const { return LibraryBackups::directoryFor(libraryPath()); }
    QStringList backups() const { return QDir(backupsFolder()).entryList(QDir::Files); }
    QString noticeText() const
    {
        if (!app->session() || !app->session()->notice())
            return {};
        return app->session()->notice()->text;
    }
};

TEST_F(BackUpNowTest, ABackupAddsOneFileAndSaysSoForFiveSeconds)
{
    openDeck();
    SessionStage::change(
        *app->session(), "Edit", [](Project& deck) { deck.constraints = "Only cheap flights"; });
    const qsizetype before = backups().size(); // opening the library may have made some
    backUpNow();
    EXPECT_EQ(backups().size(), before + 1);
    EXPECT_TRUE(prompts.errors.isEmpty());
    EXPECT_EQ(noticeText(), "Library backed up");
    // The edit was saved before the copy was made.
    EXPECT_EQ(sessiontest::offGuiThread([&] {
        return app->store()->load(app->session()->project().id);
    })->constraints,
        "Only cheap flights");

    clock.advance(std::chrono::milliseconds(4900));
    EXPECT_EQ(noticeText(), "Library backed up");
    clock.advance(std::chrono::milliseconds(200));
    EXPECT_TRUE(test::waitFor([this] { return noticeText().isEmpty(); }, 10000));

    backUpNow();
    EXPECT_EQ(backups().size(), before + 2);
}

TEST_F(BackUpNowTest, AFailedBackupIsShownInOneAlertAndNoNotice)
{
    openDeck();
    // A file where the backups folder should be: the folder can't be made.
    ASSERT_TRUE(QDir(backupsFolder()).removeRecursively());
    QFile blocker(backupsFolder());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    backUpNow();
    ASSERT_EQ(prompts.errors.size(), 1);
    EXPECT_FALSE(prompts.errors.first().isEmpty());
    EXPECT_NE(noticeText(), "Library backed up");
}

TEST_F(BackUpNowTest, NothingIsBackedUpWhenTheSaveBeforeItFails)
{
    openDeck();
    SessionStage::change(*app->session(), "Edit", [](Project& deck) { deck.constraints = "Unsaved"; });
    breakWrites();
    const QStringList before = backups();
    backUpNow();
    EXPECT_EQ(backups(), before);
    EXPECT_TRUE(prompts.errors.isEmpty()) << "the session reports its own failed save";
    EXPECT_NE(noticeText(), "Library backed up");
}

TEST_F(BackUpNowTest, NothingHappensWithoutALibrary)
{
    // A library that is not one: it fails to open, so no deck is open to save.
    QFile junk(libraryPath());
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a library");
    junk.close();
    start();
    ASSERT_EQ(app->store(), nullptr);
    backUpNow();
    EXPECT_FALSE(QFileInfo::exists(backupsFolder()));
    EXPECT_TRUE(prompts.errors.isEmpty());
    EXPECT_TRUE(noticeText().isEmpty());
}

} // namespace
} // namespace qh::apptest
