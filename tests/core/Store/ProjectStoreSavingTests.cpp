/*
 * Exercises ProjectStore's saving side against a real library file in a temporary folder. It
 * covers which card rows a save writes or deletes, the project row's derived columns, failures
 * that must leave the previous save in place, read-only libraries, background and camera-only
 * saves, deletion with its backup, renaming and the hourly backup rule. Writes are observed
 * through triggers that countCardWrites installs, so most tests save once for a baseline, install
 * them, then edit and compare the logged writes. Raw SQL through column and exec reads or alters
 * the file outside the store.
 */
#include "core/Store/ProjectStoreTestBase.h"

#include <QFile>
#include <QThread>

#include <cmath>
#include <functional>
#include <future>
#include <limits>

namespace qh {
namespace {

using namespace storetest;

// Saving tests share every helper and all state with ProjectStoreTest.
class ProjectStoreSavingTest : public ProjectStoreTest { };

TEST_F(ProjectStoreSavingTest, RewritesOnlyTheRowsThatChanged)
{
    Project deck = makeDeck("Deck", { "Root", "Lantern", "Candle" });
    deck.links.append(Link {
        freshTestId(), cardTitled(deck, "Lantern").id, cardTitled(deck, "Candle").id, LinkKind::User });
    saveOrFail(deck);
    // The triggers go in only after the first save, so the log starts empty and the full first
    // write is not counted.
    countCardWrites();

    // Saving the same value again, then an equal copy whose Root card was put back in, must
    // together log no card write at all.
    saveOrFail(deck);
    // A value that is equal but not shared, as after an undo, is recognised too.
    Project copy = deck;
    Card root = cardTitled(copy, "Root");
    copy.cards.insert(root.id, root);
    saveOrFail(copy);
    EXPECT_EQ(cardWrites(), QStringList {});

    Card lantern = cardTitled(deck, "Lantern");
    lantern.title = "Lighthouse";
    deck.cards.insert(lantern.id, lantern);
    saveOrFail(deck);
    EXPECT_EQ(cardWrites(), QStringList { "write " + idText(lantern.id) });
    // The full-text index follows the retitled card: the new title is found in lower case, and the
    // old title no longer finds anything.
    EXPECT_EQ(store->search("lighthouse", 10).value(0).cardID, lantern.id);
    EXPECT_EQ(store->search("lantern", 10), QList<CardSearchHit> {});

    const QUuid candle = cardTitled(deck, "Candle").id;
    deck.removeCard(candle);
    saveOrFail(deck);
    // Only the last logged entry is checked. After the removal the index keeps two rows, Root and
    // Lantern, and the link that pointed at Candle is gone from its table.
    EXPECT_EQ(cardWrites().last(), "delete " + idText(candle));
    EXPECT_EQ(column("SELECT count(*) FROM cards_memory_fts"), QStringList { "2" });
    EXPECT_EQ(column("SELECT count(*) FROM links"), QStringList { "0" });
}

TEST_F(ProjectStoreSavingTest, EditsThatReshapeTheDeckWriteExactlyWhatChanged)
{
    Project deck = makeDeck("Deck", { "Root", "Lantern", "Candle" });
    saveOrFail(deck);
    countCardWrites();

    // Enough new cards to make the deck's table grow, some old ones changed or gone.
    QStringList expected;
    // Three hundred new children of Root, made with the numbers 10 through 309, which is why
    // nextSerial becomes 310 below; each is expected as exactly one write.
    for (int i = 0; i < 300; ++i) {
        Card card = makeCard(QStringLiteral("Card %1").arg(i), 10 + i);
        card.parentID = cardTitled(deck, "Root").id;
        card.depth = 1;
        deck.cards.insert(card.id, card);
        expected << "write " + idText(card.id);
    }
    Card lantern = cardTitled(deck, "Lantern");
    lantern.body = "Changed";
    deck.cards.insert(lantern.id, lantern);
    expected << "write " + idText(lantern.id);
    const QUuid candle = cardTitled(deck, "Candle").id;
    deck.removeCard(candle);
    expected << "delete " + idText(candle);
    deck.nextSerial = 310;
    saveOrFail(deck);

    QStringList writes = cardWrites();
    // Both lists are sorted, so only the set of writes is compared, not the order the store issues
    // them in.
    writes.sort();
    expected.sort();
    EXPECT_EQ(writes, expected);
    // The deck must come back equal from the open store and again after reopening the file.
    EXPECT_EQ(store->load(deck.id), deck);
    reopen();
    EXPECT_EQ(store->load(deck.id), deck);
}

// Each step edits the deck as the program might, then the stored root thought must be
// the deck's own.
TEST_F(ProjectStoreSavingTest, RootThoughtFollowsEverySave)
{
    Project deck = makeDeck("Deck", { "Root", "First", "Second" });
    // Applies a change to the titled card and inserts the edited card back into the deck under its
    // id.
    const auto edit = [&](const QString& title, auto change) {
        Card card = cardTitled(deck, title);
        change(card);
        deck.cards.insert(card.id, card);
    };
    // Each step edits the deck before a save, and its name tags any failing expectation.
    const std::vector<std::pair<const char*, std::function<void()>>> steps = {
        { "first save", [] {} },
        { "root retitled", [&] { edit("Root", [](Card& card) { card.title = "Root again"; }); } },
        { "another card edited", [&] { edit("First", [](Card& card) { card.body = "Edited"; }); } },
        { "a later root card",
            [&] {
                edit("Second", [](Card& card) {
                    card.origin = CardOrigin::Root;
                    card.title = "Later root";
                });
            } },
        { "an earlier root card",
            [&] {
                Card earlier = makeCard("Earlier root", -1);
                earlier.origin = CardOrigin::Root;
                deck.cards.insert(earlier.id, earlier);
            } },
        { "earliest root removed", [&] { deck.removeCard(cardTitled(deck, "Earlier root").id); } },
        { "root made an answer",
            [&] { edit("Root again", [](Card& card) { card.origin = CardOrigin::Ai; }); } },
        { "last root removed", [&] { deck.removeCard(cardTitled(deck, "Later root").id); } },
        { "a root again", [&] { edit("First", [](Card& card) { card.origin = CardOrigin::Root; }); } },
    };
    for (const auto& [name, step] : steps) {
        step();
        saveOrFail(deck);
        EXPECT_EQ(column("SELECT root_thought FROM projects"), QStringList { deck.rootThought() }) << name;
    }
    // Root again lost its Root origin and Later root was removed, so First is the only root card
    // left.
    EXPECT_EQ(deck.rootThought(), "First");
}

TEST_F(ProjectStoreSavingTest, WritesTheColumnsOfEachRow)
{
    Project deck = makeDeck("Deck", { "Root", "Doors" });
    Card doors = cardTitled(deck, "Doors");
    doors.kept = true;
    doors.doors = { Door { freshTestId(), "Why now?", std::nullopt, false, std::nullopt },
        Door { freshTestId(), "What else?", std::nullopt, true, std::nullopt } };
    deck.cards.insert(doors.id, doors);
    saveOrFail(deck);
    // The doors column holds the door texts joined by a newline, and kept is stored as 0 or 1; the
    // Root card has an empty doors column.
    EXPECT_EQ(
        column("SELECT serial || '|' || title || '|' || doors || '|' || kept FROM cards ORDER BY serial"),
        QStringList({ "0|Root||0", "1|Doors|Why now?\nWhat else?|1" }));
    EXPECT_EQ(
        column("SELECT root_thought || '|' || created FROM projects"), QStringList { "Root|1700000000.0" });

    // The creation time is the first save's; a deck without a root card has no root thought.
    deck.createdAt = testTime().addDays(1);
    deck.removeCard(cardTitled(deck, "Root").id);
    saveOrFail(deck);
    EXPECT_EQ(column("SELECT root_thought || '|' || created FROM projects"), QStringList { "|1700000000.0" });
}

TEST_F(ProjectStoreSavingTest, ANumberJsonCannotHoldLeavesThePreviousSaveWhole)
{
    Project deck = makeDeck("Deck");
    saveOrFail(deck);
    // Name and meta are captured so the failed save can be shown to change neither.
    const QStringList before = column("SELECT name || ' ' || CAST(meta AS TEXT) FROM projects");

    deck.name = "Renamed";
    Card broken = cardTitled(deck, "First");
    // Infinity has no JSON form, so encoding this card fails; the rename made alongside it must
    // not land either.
    broken.x = std::numeric_limits<double>::infinity();
    deck.cards.insert(broken.id, broken);
    auto saved = store->save(deck);
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().kind(), StoreError::Kind::Encoding);
    // The full description is printed if the prefix check fails.
    EXPECT_TRUE(saved.error().description().startsWith("Couldn't write the deck: "))
        << saved.error().description().toStdString();
    EXPECT_EQ(column("SELECT name || ' ' || CAST(meta AS TEXT) FROM projects"), before);
}

TEST_F(ProjectStoreSavingTest, ReadOnlyLibraryRefusesEveryWrite)
{
    Project deck = makeDeck("Deck");
    saveOrFail(deck);
    store.reset();
    // Raising user_version with the store closed makes the reopened store treat the library as
    // newer and open it read-only.
    exec("PRAGMA user_version = 2;");
    reopen();
    ASSERT_TRUE(store->isReadOnly());
    QFile file(libraryPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file's bytes are kept to show at the end that nothing in the file changed.
    const QByteArray bytes = file.readAll();
    const qsizetype backups = filesIn(backupFolder()).size();

    deck.name = "Changed";
    EXPECT_EQ(store->save(deck).error(), StoreError::newerLibrary());
    EXPECT_EQ(store->remove(deck.id).error(), StoreError::newerLibrary());
    EXPECT_EQ(store->rename(deck.id, "New").error(), StoreError::newerLibrary());
    // Background saves report through callbacks, so promises let the test block on each result.
    std::promise<std::optional<StoreError>> background, camera;
    store->saveInBackground(deck, [&](std::optional<StoreError> e) { background.set_value(e); });
    store->saveCameraInBackground(
        Camera { 1, 2, 3 }, deck.id, [&](std::optional<StoreError> e) { camera.set_value(e); });
    EXPECT_EQ(background.get_future().get(), StoreError::newerLibrary());
    EXPECT_EQ(camera.get_future().get(), StoreError::newerLibrary());
    EXPECT_EQ(store->load(deck.id)->name, "Deck") << "reading still works";
    // A refused write makes no backup either.
    EXPECT_EQ(filesIn(backupFolder()).size(), backups);
    // The store is released before the comparison, so anything it does on closing is covered too.
    store.reset();
    ASSERT_TRUE(file.seek(0));
    EXPECT_EQ(file.readAll(), bytes);
}

TEST_F(ProjectStoreSavingTest, BackgroundSaveCompletesOnceOnTheStoreThread)
{
    Project deck = makeDeck("Deck");
    std::promise<std::pair<std::optional<StoreError>, bool>> done;
    const auto caller = QThread::currentThread();
    // The callback records whether it ran on a thread other than the caller's; a second call would
    // make set_value throw std::future_error.
    store->saveInBackground(deck, [&](std::optional<StoreError> error) {
        done.set_value({ error, QThread::currentThread() != caller });
    });
    // Editing the deck right after the call must not reach the save; the stored name stays Deck,
    // so the deck was taken when the call was made.
    deck.name = "Changed after the call";
    const auto [error, elsewhere] = done.get_future().get();
    EXPECT_EQ(error, std::nullopt);
    EXPECT_TRUE(elsewhere);
    EXPECT_EQ(store->load(deck.id)->name, "Deck");
}

TEST_F(ProjectStoreSavingTest, CameraOnlySaveChangesOnlyTheCamera)
{
    Project deck = makeDeck("Deck");
    saveOrFail(deck);
    countCardWrites();
    // Runs a camera-only save and blocks until its callback delivers the result.
    const auto saveCamera = [&](const Camera& camera) {
        std::promise<std::optional<StoreError>> done;
        store->saveCameraInBackground(
            camera, deck.id, [&](std::optional<StoreError> e) { done.set_value(e); });
        return done.get_future().get();
    };

    EXPECT_EQ(saveCamera(Camera { 5, 6, 0.5 }), std::nullopt);
    EXPECT_EQ(store->load(deck.id)->camera, (Camera { 5, 6, 0.5 }));
    // The update time is not moved and no card row is written.
    EXPECT_EQ(column("SELECT updated FROM projects"), QStringList { "1700000000.0" });
    EXPECT_EQ(cardWrites(), QStringList {});

    // With meta NULL, the camera save succeeds and leaves meta NULL rather than creating it.
    exec("UPDATE projects SET meta = NULL;");
    EXPECT_EQ(saveCamera(Camera {}), std::nullopt);
    EXPECT_EQ(column("SELECT quote(meta) FROM projects"), QStringList { "NULL" });

    // Meta that does not parse makes the camera save fail with an Sql error and leaves the stored
    // bytes untouched.
    exec("UPDATE projects SET meta = CAST('{broken' AS BLOB);");
    const std::optional<StoreError> failed = saveCamera(Camera {});
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->kind(), StoreError::Kind::Sql);
    EXPECT_EQ(column("SELECT CAST(meta AS TEXT) FROM projects"), QStringList { "{broken" });
}

TEST_F(ProjectStoreSavingTest, DeletingBacksUpFirstAndTakesEveryRow)
{
    Project deck = makeDeck("Deck");
    deck.links.append(
        Link { freshTestId(), cardTitled(deck, "First").id, cardTitled(deck, "Second").id, LinkKind::User });
    saveOrFail(deck);
    const qsizetype backups = filesIn(backupFolder()).size();
    ASSERT_EQ(backups, 1) << "the first save of a new library";

    // The clock has not moved, yet deletion still makes a second backup before removing anything.
    ASSERT_TRUE(store->remove(deck.id));
    EXPECT_EQ(filesIn(backupFolder()).size(), 2) << "a backup even a moment after the last";
    // The sum of four counts is zero only when the project, its cards, its link and its index rows
    // are all gone.
    EXPECT_EQ(column("SELECT (SELECT count(*) FROM projects) + (SELECT count(*) FROM cards) + "
                     "(SELECT count(*) FROM links) + (SELECT count(*) FROM cards_memory_fts)"),
        QStringList { "0" });

    // Saved again after its deletion, the deck is written whole.
    saveOrFail(deck);
    // The deck value equals what was saved last, yet all three cards must be written again after
    // the deletion.
    EXPECT_EQ(store->load(deck.id)->cards.size(), 3);
}

TEST_F(ProjectStoreSavingTest, DeletingIsRefusedWhenNoBackupCanBeMade)
{
    Project deck = makeDeck("Deck");
    saveOrFail(deck);
    // A plain file at the backup folder's path makes creating the folder impossible.
    ASSERT_TRUE(QDir(backupFolder()).removeRecursively());
    QFile inTheWay(backupFolder());
    ASSERT_TRUE(inTheWay.open(QIODevice::WriteOnly));
    inTheWay.close();

    auto removed = store->remove(deck.id);
    ASSERT_FALSE(removed);
    EXPECT_EQ(removed.error().kind(), StoreError::Kind::File);
    // The refused deletion leaves the deck loadable.
    EXPECT_TRUE(store->load(deck.id));
    EXPECT_EQ(store->backupError(), std::nullopt) << "only automatic backups record their failure";
}

TEST_F(ProjectStoreSavingTest, RenamingKeepsTheUpdateTime)
{
    Project older = makeDeck("Older");
    Project newer = makeDeck("Newer");
    // Newer is updated one second after Older, which fixes their order in the summaries.
    newer.updatedAt = older.updatedAt.addSecs(1);
    saveOrFail(older);
    saveOrFail(newer);
    ASSERT_TRUE(store->rename(older.id, "Renamed"));
    // Renaming an id that has no deck still reports success.
    ASSERT_TRUE(store->rename(freshTestId(), "Nobody"));
    const QList<ProjectSummary> list = store->summaries();
    // Newer comes first, so the renamed Older is at index 1 and keeps its update time.
    EXPECT_EQ(list.value(1).name, "Renamed");
    EXPECT_EQ(list.value(1).updatedAt, older.updatedAt);
}

TEST_F(ProjectStoreSavingTest, RowsChangedByAnotherConnectionAreWrittenAgain)
{
    Project deck = makeDeck("Deck");
    saveOrFail(deck);
    // Deleting the rows behind the store's back makes what it remembers of its last write stale;
    // the next save must still write all three cards.
    exec("DELETE FROM cards;");
    saveOrFail(deck);
    EXPECT_EQ(column("SELECT count(*) FROM cards"), QStringList { "3" });
}

// A changed card is updated in place only where its row still belongs to its deck: a row
// another deck took over since (a shared card id) is written back into this deck whole.
TEST_F(ProjectStoreSavingTest, AChangedCardWhoseRowAnotherDeckTookIsWrittenBackIntoItsDeck)
{
    Project first = makeDeck("First", { "Root", "Lantern" });
    saveOrFail(first);
    Project second = makeDeck("Second", { "Other root" });
    const Card shared = cardTitled(first, "Lantern");
    // Second is saved holding a card with Lantern's id.
    second.cards.insert(shared.id, shared);
    saveOrFail(second);

    Card lantern = shared;
    lantern.title = "Lighthouse";
    first.cards.insert(lantern.id, lantern);
    saveOrFail(first);
    const std::optional<Project> loaded = store->load(first.id);
    ASSERT_TRUE(loaded);
    ASSERT_TRUE(loaded->cards.contains(lantern.id));
    EXPECT_EQ(loaded->cards.find(lantern.id)->title, "Lighthouse");
    // The index entry for the retitled card belongs to First again.
    EXPECT_EQ(store->search("lighthouse", 10).value(0).projectID, first.id);
}

TEST_F(ProjectStoreSavingTest, SaveWaitsForAnotherWriterThenFailsWithNothingWritten)
{
    Project deck = makeDeck("Deck");
    saveOrFail(deck);
    auto other = SQLiteDB::open(libraryPath());
    ASSERT_TRUE(other);
    // BEGIN IMMEDIATE takes the write lock on a second connection and holds it while the store
    // tries to save.
    ASSERT_TRUE(other->exec("BEGIN IMMEDIATE;"));

    deck.name = "Changed";
    QElapsedTimer timer;
    timer.start();
    auto saved = store->save(deck);
    // The save keeps waiting for at least 4.9 seconds before it gives up.
    EXPECT_GE(timer.elapsed(), 4900);
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error(), StoreError::sql("database is locked"));
    // Once the lock is released, the stored name is still Deck, so the failed save wrote nothing.
    ASSERT_TRUE(other->exec("ROLLBACK;"));
    EXPECT_EQ(store->load(deck.id)->name, "Deck");
}

TEST_F(ProjectStoreSavingTest, SavesBackUpAtMostOnceAnHour)
{
    const auto count = [this] { return filesIn(backupFolder()).size(); };
    Project deck = makeDeck("Deck");
    EXPECT_EQ(count(), 0) << "a new library is not backed up at opening";
    saveOrFail(deck);
    EXPECT_EQ(count(), 1);
    // 3599 seconds after the first backup is still inside the hour; one more second reaches it and
    // a second backup is made.
    clock.advance(3599);
    saveOrFail(deck);
    EXPECT_EQ(count(), 1);
    clock.advance(1);
    saveOrFail(deck);
    EXPECT_EQ(count(), 2);

    reopen();
    EXPECT_EQ(count(), 3) << "every opening of an existing library";
    // Sixty seconds later a save makes no backup, since the last one is within the hour.
    clock.advance(60);
    saveOrFail(deck);
    EXPECT_EQ(count(), 3);
}

TEST_F(ProjectStoreSavingTest, FailedBackupLeavesTheSaveSuccessful)
{
    // A plain file at the backup folder's path makes the automatic backup fail.
    QFile inTheWay(backupFolder());
    ASSERT_TRUE(inTheWay.open(QIODevice::WriteOnly));
    inTheWay.close();
    Project deck = makeDeck("Deck");
    saveOrFail(deck);
    // The failure is recorded on the store while the save itself succeeds.
    ASSERT_TRUE(store->backupError());
    EXPECT_TRUE(store->backupError()->startsWith("Couldn't create the backup folder"));
    EXPECT_TRUE(store->load(deck.id));

    ASSERT_TRUE(QFile::remove(backupFolder()));
    saveOrFail(deck); // no backup in place yet, so the next save tries again
    EXPECT_EQ(store->backupError(), std::nullopt);
}

} // namespace
} // namespace qh

namespace qh {
namespace {

using namespace storetest;

// Snapshot tests share every helper and all state with ProjectStoreTest.
class ProjectStoreSnapshotTest : public ProjectStoreTest { };

TEST_F(ProjectStoreSnapshotTest, ClearingRewritesOnlyDecksThatReferToSnapshots)
{
    // Builds a deck whose First card carries a finished build run; only with snapshots set are its
    // before and after filled.
    const auto deckWithRun = [](const QString& name, bool snapshots) {
        Project deck = makeDeck(name);
        Card card = cardTitled(deck, "First");
        card.build = BuildRun::make(AgentKind::Codex, "/work/site", "Make it", BuildRun::Status::Done,
            testTime(), std::nullopt, std::nullopt, BuildAccess::Edit);
        if (snapshots) {
            card.build->before = "abc";
            card.build->after = "def";
        }
        deck.cards.insert(card.id, card);
        return deck;
    };
    const Project a = deckWithRun("A", true);
    const Project b = deckWithRun("B", true);
    const Project clean = deckWithRun("Clean", false);
    for (const Project& deck : { a, b, clean })
        saveOrFail(deck);
    countCardWrites();

    ASSERT_TRUE(store->clearBuildSnapshots());
    // Only the two cards that held snapshots are rewritten; the clean deck's card is left alone.
    EXPECT_EQ(cardWrites().size(), 2);
    for (const Project& deck : { a, b }) {
        const std::optional<Project> loaded = store->load(deck.id);
        ASSERT_TRUE(loaded);
        EXPECT_EQ(cardTitled(*loaded, "First").build->before, std::nullopt);
        EXPECT_EQ(cardTitled(*loaded, "First").build->after, std::nullopt);
        // Clearing snapshots does not move a deck's update time.
        EXPECT_EQ(loaded->updatedAt, deck.updatedAt);
    }
}

} // namespace
} // namespace qh
