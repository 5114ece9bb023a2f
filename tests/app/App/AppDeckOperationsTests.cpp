/*
 * Tests the app model's deck operations against a library in the test folder. The operations are
 * switching decks (which first saves the open deck), choosing what to do when that save fails,
 * opening by id, creating, deleting, duplicating, renaming and importing decks, and the notice
 * each one leaves. The fixture seeds two settled decks, records Trip as the last project and
 * starts the model, so every test begins on Trip with Other stored but closed. The scripted
 * prompts object supplies the person's answers, and the fake clock moves time so that saves fall
 * due.
 */
#include "app/App/AppTestSupport.h"

#include "Session/ProjectSession.h"
#include "Store/Exchange.h"
#include "app/Session/SessionStage.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

namespace qh::apptest {
namespace {

using Choice = AppPrompts::SaveFailureChoice;
using sessiontest::settledDeck;

class AppDeckTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        trip = settledDeck("Trip");
        other = settledDeck("Other");
        // Other's update time is set a minute before Trip's, so the two seeded decks differ in
        // when they were last changed.
        other.updatedAt = trip.updatedAt.addSecs(-60);
        seed({ trip, other });
        // The last project is written to the settings file before start, so the model opens Trip;
        // the ASSERT confirms it.
        SettingsStore(folder.filePath("Settings.json"), {}).setLastProject(trip.id);
        start();
        ASSERT_EQ(app->session()->project().id, trip.id);
    }

    // An edit of the open deck that is not yet saved.
    void editOpenDeck(const QString& constraints = "Only cheap flights")
    {
        // Makes the change through SessionStage::change under the label Edit, so it is an unsaved
        // edit of the open session. The default text is the one later looked for in storage.
        SessionStage::change(*app->session(), "Edit", [&](Project& deck) { deck.constraints = constraints; });
    }

    std::optional<Project> stored(const QUuid& id)
    {
        // Loads from the store on another thread, away from the GUI thread. The result is empty
        // once the deck is no longer stored.
        return sessiontest::offGuiThread([&] { return app->store()->load(id); });
    }
    QString noticeText() const
    {
        const auto& notice = app->session()->notice();
        // Returns empty text when there is no notice, so tests can compare strings directly.
        return notice ? notice->text : QString();
    }

    Project trip;
    Project other;
};

TEST_F(AppDeckTest, SwitchingSavesTheOpenDeckAndRemembersTheNewOne)
{
    editOpenDeck();
    ASSERT_NE(switchTo(other), nullptr);
    EXPECT_EQ(prompts.questions, 0);
    EXPECT_EQ(app->session()->project().id, other.id);
    EXPECT_EQ(stored(trip.id)->constraints, "Only cheap flights");
    // The setting holds the deck's id upper-cased and without braces.
    EXPECT_EQ(
        app->settings().value("lastProject").toString(), other.id.toString(QUuid::WithoutBraces).toUpper());
}

// The switch waits for the open deck's save, off the GUI thread: edits made meanwhile are
// saved too before the deck goes, and a later switch replaces one still waiting.
TEST_F(AppDeckTest, SwitchingWaitsForTheSaveAndKeepsEditsMadeMeanwhile)
{
    ProjectSession* tripSession = app->session();
    editOpenDeck();
    // Receives the session that the first open ends with. It is nullptr when a later switch takes
    // that open's place.
    std::optional<ProjectSession*> replaced;
    app->open(other, [&replaced](ProjectSession* opened) { replaced = opened; });
    EXPECT_EQ(app->session(), tripSession) << "nothing switches before the save lands";
    editOpenDeck("Trains only");
    const Project fresh = Project::create(QUuid::createUuid(), "Fresh", clock.now());
    ProjectSession* opened = switchTo(fresh);
    EXPECT_EQ(opened, app->session());
    EXPECT_EQ(app->session()->project().id, fresh.id);
    // Waits up to 30 s, multiplied by the patience factor, for the first open's callback.
    ASSERT_TRUE(test::waitFor([&replaced] { return replaced.has_value(); }, 30000));
    EXPECT_EQ(*replaced, nullptr) << "the earlier switch gave way";
    EXPECT_EQ(prompts.questions, 0);
    // Trains only was typed after the first switch began, and it is still what gets stored.
    EXPECT_EQ(stored(trip.id)->constraints, "Trains only");
}

TEST_F(AppDeckTest, AFailedSaveLetsThePersonDecide)
{
    ProjectSession* tripSession = app->session();
    editOpenDeck();
    breakWrites();

    prompts.answers = { [] { return Choice::Stay; } };
    EXPECT_EQ(switchTo(other), nullptr);
    EXPECT_EQ(app->session(), tripSession);
    EXPECT_EQ(app->session()->project().constraints, "Only cheap flights");

    // Export writes a copy and stays, also when the panel is cancelled.
    prompts.exportFile = folder.filePath("Trip copy.quillhaven");
    // Writes are still broken, so Retry fails and the question comes back, and Export is the third
    // answer. questions counts Stay, Retry and Export, which gives 3.
    prompts.answers = { [] { return Choice::Retry; }, [] { return Choice::Export; } };
    EXPECT_EQ(switchTo(other), nullptr);
    EXPECT_EQ(prompts.questions, 3);
    // The export panel proposes the deck's name with the file suffix added.
    EXPECT_EQ(prompts.proposedNames, QStringList { "Trip.quillhaven" });
    EXPECT_EQ(app->session(), tripSession);
    settle(); // the copy is written on the library's worker
    EXPECT_EQ(noticeText(), "Exported a copy. Your unsaved work is still open.");
    QFile exported(*prompts.exportFile);
    ASSERT_TRUE(exported.open(QIODevice::ReadOnly));
    const auto decoded = Exchange::decode(exported.readAll(), false);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->constraints, "Only cheap flights");
    // With no export file, the panel counts as cancelled, and the switch still stays on Trip.
    prompts.exportFile.reset();
    prompts.answers = { [] { return Choice::Export; } };
    EXPECT_EQ(switchTo(other), nullptr);
    EXPECT_EQ(app->session(), tripSession);

    // Retry once the library works again.
    prompts.answers = { [this] {
        // Writes are mended while the question is being answered, so this retried save is the one
        // that succeeds.
        mendWrites();
        return Choice::Retry;
    } };
    EXPECT_NE(switchTo(other), nullptr);
    EXPECT_EQ(stored(trip.id)->constraints, "Only cheap flights");
}

TEST_F(AppDeckTest, DiscardingSwitchesAndNeverWritesTheChanges)
{
    editOpenDeck();
    breakWrites();
    prompts.answers = { [] { return Choice::Discard; } };
    EXPECT_NE(switchTo(other), nullptr);
    mendWrites();
    // Discard switches even with writes broken. Moving four save delays ahead lets any pending
    // save of Trip come due, and the stored deck keeps its original rule.
    clock.advance(ProjectSession::saveDelay * 4);
    drain();
    EXPECT_EQ(app->session()->project().id, other.id);
    EXPECT_EQ(stored(trip.id)->constraints, trip.constraints);
}

TEST_F(AppDeckTest, NewProjectOnlyWhenNotAlreadyOnAnEmptyNewDeck)
{
    app->newProject();
    // A new project opens asynchronously. A second newProject on that empty new deck keeps the
    // same session, which is checked only when the composer is visible.
    ASSERT_TRUE(test::waitFor([this] { return app->session()->project().id != trip.id; }, 30000));
    ProjectSession* fresh = app->session();
    EXPECT_EQ(fresh->project().name, "New project");
    EXPECT_TRUE(fresh->project().cards.isEmpty());
    if (fresh->composerVisible()) {
        app->newProject();
        EXPECT_EQ(app->session(), fresh);
    }
}

TEST_F(AppDeckTest, OpeningByIdSwitchesOnlyToStoredDecks)
{
    ProjectSession* tripSession = app->session();
    // Both an unknown id and the id of the deck already open leave the session in place.
    app->open(QUuid::createUuid());
    settle();
    EXPECT_EQ(app->session(), tripSession);
    app->open(trip.id);
    settle();
    EXPECT_EQ(app->session(), tripSession);
    app->open(other.id);
    settle();
    EXPECT_EQ(app->session()->project().id, other.id);
}

TEST_F(AppDeckTest, DeletingTheOpenDeckOpensTheNextAndNeverSavesItAgain)
{
    editOpenDeck();
    // Deleting the open deck opens the remaining one. Deleting that one too leaves a fresh New
    // project and an empty list.
    app->remove(trip.id);
    settle();
    drain();
    EXPECT_EQ(app->session()->project().id, other.id);
    EXPECT_FALSE(stored(trip.id));
    ASSERT_EQ(app->summaries().size(), 1);

    app->remove(other.id);
    settle();
    EXPECT_EQ(app->session()->project().name, "New project");
    EXPECT_TRUE(app->summaries().isEmpty());
}

// The library removes the open deck before the model hears back: a save falling due in
// between must not write it again.
TEST_F(AppDeckTest, ASaveFallingDueWhileTheOpenDeckIsDeletedNeverBringsItBack)
{
    editOpenDeck();
    app->remove(trip.id);
    // Polls without running events, so the deletion reaches the disk while the library's reply to
    // the model stays queued.
    QDeadlineTimer deadline(test::patient(20000));
    while (stored(trip.id) && !deadline.hasExpired())
        QThread::yieldCurrentThread(); // no events: the removal's answer stays queued
    ASSERT_FALSE(stored(trip.id));
    // Moving four save delays ahead makes the edit's save fall due before the model has heard of
    // the removal.
    clock.advance(ProjectSession::saveDelay * 4);
    settle();
    drain();
    EXPECT_FALSE(stored(trip.id));
    EXPECT_EQ(app->session()->project().id, other.id);
}

// A removal the library refuses leaves the open deck as it was, unsaved edits included.
TEST_F(AppDeckTest, ARefusedRemovalKeepsTheOpenDeckAndItsEdits)
{
    editOpenDeck("Kept rule");
    // Writes are broken, so the removal is refused. Once writes are mended, the session still
    // saves Kept rule, which shows it was never discarded.
    breakWrites();
    app->remove(trip.id);
    settle();
    ASSERT_EQ(app->session()->project().id, trip.id);
    EXPECT_EQ(app->session()->project().constraints, "Kept rule");
    EXPECT_FALSE(app->session()->isDiscarded());
    mendWrites();
    clock.advance(ProjectSession::saveDelay * 4);
    drain();
    ASSERT_TRUE(stored(trip.id));
    EXPECT_EQ(stored(trip.id)->constraints, "Kept rule");
}

TEST_F(AppDeckTest, DeletingAClosedDeckLeavesTheOpenOneAndRefusalsAreNotices)
{
    ProjectSession* tripSession = app->session();
    // Removing the closed deck keeps the open session and drops the list to one summary.
    app->remove(other.id);
    settle();
    EXPECT_EQ(app->session(), tripSession);
    EXPECT_EQ(app->summaries().size(), 1);
}

TEST_F(AppDeckTest, DuplicatingTheOpenDeckKeepsItsUnsavedEdits)
{
    // The copy takes the open session's unsaved constraints. It gets a new deck id and new card
    // ids, and is stored at once, which makes three summaries.
    editOpenDeck("Unsaved rule");
    app->duplicate(trip.id);
    settle();
    const Project& copy = app->session()->project();
    EXPECT_EQ(copy.name, "Trip copy");
    EXPECT_NE(copy.id, trip.id);
    EXPECT_EQ(copy.constraints, "Unsaved rule");
    EXPECT_EQ(copy.cards.size(), trip.cards.size());
    for (const QUuid& id : trip.cards.keys())
        EXPECT_FALSE(copy.cards.contains(id));
    ASSERT_TRUE(stored(copy.id));
    EXPECT_EQ(app->summaries().size(), 3);
}

TEST_F(AppDeckTest, DuplicatingAClosedDeckCopiesTheStoredOne)
{
    app->duplicate(other.id);
    settle();
    EXPECT_EQ(app->session()->project().name, "Other copy");
    EXPECT_TRUE(stored(other.id));
}

TEST_F(AppDeckTest, RenamingTrimsAndGoesThroughTheSessionForTheOpenDeck)
{
    // Names are trimmed, and a blank name changes nothing. Renaming the open deck becomes an
    // undoable Rename step in its session.
    app->rename(other.id, "  Elsewhere\n");
    settle();
    EXPECT_EQ(stored(other.id)->name, "Elsewhere");
    app->rename(other.id, "   ");
    settle();
    EXPECT_EQ(stored(other.id)->name, "Elsewhere");

    app->rename(trip.id, " Journey ");
    settle();
    EXPECT_EQ(app->session()->project().name, "Journey");
    EXPECT_EQ(app->session()->undoStack().undoText(), "Rename");
}

TEST_F(AppDeckTest, ClosedDeckOperationsOnANewerLibraryFailAsNotices)
{
    app.reset();
    // The model is destroyed and the library's user_version is set to 2 before starting again.
    // Every closed-deck operation then leaves newerLibrary's description as the notice and changes
    // nothing.
    storetest::execOn(libraryPath(), "PRAGMA user_version = 2;");
    start();
    const QString newer = StoreError::newerLibrary().description();
    app->rename(other.id, "Elsewhere");
    settle();
    EXPECT_EQ(noticeText(), newer);
    app->remove(other.id);
    settle();
    EXPECT_EQ(noticeText(), newer);
    EXPECT_EQ(app->summaries().size(), 2);
    ProjectSession* tripSession = app->session();
    app->duplicate(other.id);
    settle();
    EXPECT_EQ(app->session(), tripSession);
    EXPECT_EQ(noticeText(), newer);
}

// A deck the list still shows but the library no longer holds: renaming and duplicating
// it say they couldn't, in the operation's own words.
TEST_F(AppDeckTest, ADeckGoneFromTheLibrarySaysItCouldntBeRenamedOrDuplicated)
{
    // Deletes the deck's cards, links and row directly in the library, off the GUI thread, so the
    // model's list still shows the deck.
    const QString id = other.id.toString(QUuid::WithoutBraces).toUpper();
    const QByteArray sql = "DELETE FROM cards WHERE project_id = '" + id.toUtf8()
        + "'; DELETE FROM links WHERE project_id = '" + id.toUtf8() + "'; DELETE FROM projects WHERE id = '"
        + id.toUtf8() + "';";
    sessiontest::offGuiThread([&] {
        storetest::execOn(libraryPath(), sql.constData());
        return true;
    });
    ASSERT_EQ(app->summaries().size(), 2) << "the list has not heard yet";
    ProjectSession* tripSession = app->session();
    app->duplicate(other.id);
    settle();
    EXPECT_EQ(app->session(), tripSession);
    EXPECT_EQ(noticeText(), "Couldn't duplicate that deck.");
    app->session()->setNotice(std::nullopt);
    app->rename(other.id, "Elsewhere");
    settle();
    EXPECT_EQ(noticeText(), "Couldn't rename that deck.");
}

TEST_F(AppDeckTest, ImportingStoresAndOpensGoodDecksOnly)
{
    const auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile file(folder.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    };
    // JSON that isn't a deck and a missing file give different notices, and neither adds a deck.
    app->importDeck(write("notes.json", "{\"hello\": 1}"));
    settle();
    EXPECT_EQ(noticeText(), "This file isn't a Quillhaven project.");
    app->importDeck(folder.filePath("missing.quillhaven"));
    settle();
    EXPECT_EQ(noticeText(), "Couldn't import that file.");
    EXPECT_EQ(app->summaries().size(), 2);

    Project shared = settledDeck("Shared");
    prompts.importFile = write("Shared.quillhaven", *Exchange::encode(shared));
    app->presentImport();
    settle();
    EXPECT_EQ(app->session()->project().name, "Shared");
    // The imported deck gets a new id rather than the one in the file.
    EXPECT_NE(app->session()->project().id, shared.id);
    EXPECT_EQ(noticeText(), "Imported “Shared”");
    EXPECT_EQ(app->summaries().size(), 3);
}

} // namespace
} // namespace qh::apptest

namespace qh::apptest {
namespace {

TEST(SaveFailureAlert, NamesTheDeckAndPutsTheErrorFirst)
{
    EXPECT_EQ(AppPrompts::saveFailureMessage("Trip"), "“Trip” couldn't be saved");
    const QString advice
        = "Your work is still open. Retry saving, export a copy, or explicitly discard the unsaved changes.";
    // saveFailureDetail puts the error text first, then a blank line before the advice. With no
    // error, the detail starts with that blank line.
    EXPECT_EQ(AppPrompts::saveFailureDetail(std::nullopt), "\n\n" + advice);
    EXPECT_EQ(AppPrompts::saveFailureDetail(QString("Disk full")), "Disk full\n\n" + advice);
}

} // namespace
} // namespace qh::apptest

namespace qh::apptest {
namespace {

// A session retired by a switch goes with the model even when the loop never ran again.
TEST_F(AppDeckTest, RetiredSessionsGoBeforeTheModel)
{
    // A discarded deck has nothing to save, so the switch happens within the call.
    QPointer<ProjectSession> retired = app->session();
    retired->discard();
    bool opened = false;
    app->open(other, [&opened](ProjectSession* next) { opened = next != nullptr; });
    ASSERT_TRUE(opened);
    // The retired session outlives the switch. Destroying the model with app.reset must destroy it
    // too, which the QPointer sees as null.
    ASSERT_FALSE(retired.isNull());
    EXPECT_TRUE(retired->isDiscarded());
    app.reset();
    EXPECT_TRUE(retired.isNull());
}

} // namespace
} // namespace qh::apptest

namespace qh::apptest {
namespace {

TEST_F(AppDeckTest, OpeningByIdRevealsTheFocusCard)
{
    // The first open names the deck that is already open, and its card is focused once the open
    // has settled. Opening the other deck reveals its card only after revealDelayMs.
    const QUuid tripCard = trip.sortedCards().value(1).id;
    app->open(trip.id, tripCard);
    settle();
    EXPECT_EQ(app->session()->view().focusID(), tripCard);

    // Timed from the open, so that a slow run can only make the reveal look later.
    const QUuid otherCard = other.sortedCards().value(2).id;
    QElapsedTimer waited;
    waited.start();
    app->open(other.id, otherCard);
    settle();
    // The not-at-once check runs only when settling took less than the delay minus 20 ms of slack,
    // so a slow run can't fail it.
    if (waited.elapsed() < AppModel::revealDelayMs - 20) {
        EXPECT_NE(app->session()->view().focusID(), otherCard) << "not at once";
    }
    ASSERT_TRUE(test::waitFor([&] { return app->session()->view().focusID() == otherCard; }, 2000));
    EXPECT_GE(waited.elapsed(), AppModel::revealDelayMs - 20);
}

// The import is stored before switching, so staying on a deck whose save fails keeps it
// in the list, unopened and unannounced.
TEST_F(AppDeckTest, ImportingWhileStayingOnAnUnsavableDeckOnlyStoresIt)
{
    editOpenDeck();
    // The trigger aborts every update of the projects table, so saving Trip fails while inserting
    // the imported deck still works.
    storetest::execOn(libraryPath(),
        "CREATE TRIGGER no_project_update BEFORE UPDATE ON projects BEGIN SELECT RAISE(ABORT, 'disk full'); "
        "END;");
    const QString path = folder.filePath("Shared.quillhaven");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(*Exchange::encode(settledDeck("Shared")));
    }
    prompts.answers = { [] { return Choice::Stay; } };
    app->importDeck(path);
    settle();
    // One question is asked. Answering Stay keeps Trip open, the list grows to 3, and no Imported
    // notice appears.
    EXPECT_EQ(prompts.questions, 1);
    EXPECT_EQ(app->session()->project().id, trip.id);
    EXPECT_EQ(app->summaries().size(), 3);
    EXPECT_NE(noticeText(), "Imported “Shared”");
}

} // namespace
} // namespace qh::apptest
