/*
 * Drives ProjectSession's saving against a library file through the SessionTest fixture. Changes
 * are debounced, so a background write starts once the save delay has passed since the last
 * change, while flushNow writes at once and reports success. Results are read through
 * saveGeneration, savedRevision against projectRevision, saveError and what stored() finds in the
 * library. Writes are broken and mended to exercise failures. The tests also cover camera-only
 * writes, decks with no cards, discarding, a session destroyed while its write is under way, and
 * changeAndSave, whose change becomes undoable only after its save lands.
 */
#include "app/Session/SessionStage.h"
#include "app/Session/SessionTestSupport.h"

#include <QSignalSpy>

using namespace std::chrono_literals;

namespace qh::sessiontest {
namespace {

using SavingTest = SessionTest;

// Records one undoable "Edit Card" change that renames the card found by its current title.
void retitle(ProjectSession& session, const QString& title, const QString& to)
{
    const QUuid id = cardTitled(session.project(), title).id;
    SessionStage::change(session, QStringLiteral("Edit Card"),
        [&](Project& deck) { deck.cards.update(id, [&](Card& card) { card.title = to; }); });
}

TEST_F(SavingTest, ADeckWithCardsIsWrittenInFullOnceTheDebounceAfterOpeningHasPassed)
{
    const Project deck = settledDeck("Garden");
    open(deck);
    EXPECT_EQ(session->projectRevision(), 1); // opening is the first change
    // Nothing is written at 699 ms after opening; the write lands at 700 ms.
    clock.advance(699ms);
    drain();
    EXPECT_FALSE(stored(deck.id));
    clock.advance(1ms);
    drain();
    ASSERT_TRUE(stored(deck.id));
    EXPECT_EQ(stored(deck.id)->cards, deck.cards);
    EXPECT_EQ(session->savedRevision(), session->projectRevision());
    // The finished write also hands the host one summary of the deck.
    EXPECT_EQ(host.summaries.size(), 1);
    EXPECT_EQ(host.summaries.first().id, deck.id);
}

TEST_F(SavingTest, AnEqualAssignmentTellsNoViewYetCountsAndIsWritten)
{
    open(settledDeck("Garden"));
    settle();
    const qint64 generation = session->saveGeneration();
    QSignalSpy changed(session.get(), &ProjectSession::projectChanged);
    // Assigning an equal deck tells no view, yet it still counts one revision and leads to one
    // more write.
    SessionStage::replaceDeck(*session, session->project());
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(session->projectRevision(), session->savedRevision() + 1);
    settle();
    EXPECT_EQ(session->saveGeneration(), generation + 1);
    EXPECT_EQ(session->savedRevision(), session->projectRevision());
}

TEST_F(SavingTest, ABurstOfChangesIsOneWriteAfterTheLast)
{
    open(settledDeck("Garden"));
    settle();
    const qint64 generation = session->saveGeneration();
    // Ten renames 50 ms apart put the last one at 450 ms. Nothing is written by 500 ms, and the
    // single write comes at 1150 ms, 700 ms after the last change.
    for (int i = 0; i < 10; ++i) {
        retitle(*session, i == 0 ? "First" : QString::number(i - 1), QString::number(i));
        clock.advance(50ms);
    }
    drain();
    EXPECT_EQ(session->saveGeneration(), generation);
    clock.advance(650ms);
    drain();
    EXPECT_EQ(session->saveGeneration(), generation + 1);
    // The card with serial 1 is First, renamed from 0 through 9, so the one write holds the last
    // title.
    EXPECT_EQ(cardTitled(*stored(session->project().id), "9").serial, 1);
}

TEST_F(SavingTest, ACameraMoveAloneWritesOnlyTheCamera)
{
    const Project deck = settledDeck("Garden");
    open(deck);
    settle();
    const qint64 revision = session->projectRevision();
    // A card written behind the session's back shows whether the whole deck was written.
    storetest::execOn(libraryPath(),
        "UPDATE cards SET payload = CAST(json_set(CAST(payload AS TEXT), '$.title', 'changed elsewhere') AS "
        "BLOB) "
        "WHERE serial = 1");
    // Only the camera changes, and the save is asked for explicitly. The card still titled
    // "changed elsewhere" afterwards shows that no card was rewritten, and no revision is counted.
    SessionStage::view(*session).setCamera(Camera { 120, -40, 0.5 });
    session->scheduleSave();
    settle();
    const Project saved = *stored(deck.id);
    EXPECT_EQ(saved.camera, (Camera { 120, -40, 0.5 }));
    EXPECT_FALSE(cardTitled(saved, "changed elsewhere").id.isNull());
    EXPECT_EQ(session->projectRevision(), revision);
    EXPECT_EQ(session->lastSavedCamera(), (Camera { 120, -40, 0.5 }));
}

TEST_F(SavingTest, ACameraMoveWhileADeckChangeWaitsRidesOnTheWholeWrite)
{
    const Project deck = settledDeck("Garden");
    open(deck);
    settle();
    retitle(*session, "First", "Moved on");
    // With a deck change already waiting, the camera goes out in the same full write.
    SessionStage::view(*session).setCamera(Camera { 5, 6, 2 });
    settle();
    const Project saved = *stored(deck.id);
    EXPECT_EQ(saved.camera, (Camera { 5, 6, 2 }));
    EXPECT_FALSE(cardTitled(saved, "Moved on").id.isNull());
}

TEST_F(SavingTest, AFailedSaveShowsItsSentenceAndTheNextGoodSaveClearsIt)
{
    open(settledDeck("Garden"));
    settle();
    const qint64 saved = session->savedRevision();
    breakWrites();
    retitle(*session, "First", "Lost?");
    // The rename stays in the session, but the saved revision does not move and the error carries
    // the library's prefix.
    settle();
    ASSERT_TRUE(session->saveError());
    EXPECT_TRUE(session->saveError()->startsWith("Library error: ")) << session->saveError()->toStdString();
    EXPECT_EQ(session->savedRevision(), saved);
    EXPECT_EQ(host.summaryUpdates, 2); // the list is refreshed after a failure too

    // The next write that succeeds clears the error.
    mendWrites();
    retitle(*session, "Lost?", "Kept");
    settle();
    EXPECT_FALSE(session->saveError());
    EXPECT_FALSE(cardTitled(*stored(session->project().id), "Kept").id.isNull());
}

TEST_F(SavingTest, ASynchronousSaveSupersedesABackgroundWriteStillUnderWay)
{
    open(settledDeck("Garden"));
    settle();
    const int updates = host.summaryUpdates;
    breakWrites();
    retitle(*session, "First", "Now");
    clock.advance(ProjectSession::saveDelay); // the background write is queued, and fails
    offGuiThread([this] { store->summaries(); });
    mendWrites();
    // The synchronous write supersedes the queued one: no error is left from the failure, and the
    // host's summary count does not move.
    EXPECT_TRUE(flushNow());
    drain();
    EXPECT_FALSE(session->saveError()); // the failed write's completion was dropped whole
    EXPECT_EQ(session->savedRevision(), session->projectRevision());
    EXPECT_EQ(host.summaryUpdates, updates);
    EXPECT_FALSE(cardTitled(*stored(session->project().id), "Now").id.isNull());
}

TEST_F(SavingTest, AFailedSynchronousSaveReportsFailure)
{
    open(settledDeck("Garden"));
    settle();
    breakWrites();
    retitle(*session, "First", "Now");
    // A failed flush returns false, shows the error and leaves no save waiting.
    EXPECT_FALSE(flushNow());
    EXPECT_TRUE(session->saveError());
    EXPECT_FALSE(session->isSaveWaiting());
}

TEST_F(SavingTest, WithoutALibraryBackgroundSavesAreSkippedAndTheSynchronousOneFails)
{
    host.library = nullptr;
    open(settledDeck("Garden"));
    settle();
    // Without a library the background save does nothing: the saved revision stays -1 and no error
    // appears until flushNow is called.
    EXPECT_EQ(session->savedRevision(), -1);
    EXPECT_FALSE(session->saveError());
    EXPECT_FALSE(flushNow());
    EXPECT_EQ(session->saveError(),
        QStringLiteral("The library is unavailable. Export your work before switching projects."));
}

TEST_F(SavingTest, ADeckThatNeverHadACardIsNeverWritten)
{
    const Project empty = Project::create(QUuid::createUuid(), "New project", test::testTime());
    open(empty);
    settle();
    // Flushing succeeds with nothing to do: nothing is stored and the generation stays 0.
    EXPECT_TRUE(flushNow());
    EXPECT_FALSE(stored(empty.id));
    EXPECT_EQ(session->saveGeneration(), 0);
}

// Deleting every card must reach the library, or the cards come back at the next start.
TEST_F(SavingTest, DeletingEveryCardWritesTheEmptyDeck)
{
    // Both the debounced path and flushNow must write the deck once it is empty.
    for (const bool synchronous : { false, true }) {
        SCOPED_TRACE(synchronous ? "flushSaveNow" : "debounced");
        const Project deck = settledDeck("Garden");
        open(deck);
        settle();
        SessionStage::change(
            *session, QStringLiteral("Delete Cards"), [](Project& d) { d.removeCard(d.root()->id); });
        ASSERT_TRUE(session->project().cards.isEmpty());
        if (synchronous)
            EXPECT_TRUE(flushNow());
        else
            settle();
        ASSERT_TRUE(stored(deck.id));
        EXPECT_TRUE(stored(deck.id)->cards.isEmpty());
        EXPECT_EQ(session->savedRevision(), session->projectRevision());
    }
}

TEST_F(SavingTest, AFailedWriteOfTheEmptyDeckIsReported)
{
    const Project deck = settledDeck("Garden");
    open(deck);
    settle();
    SessionStage::change(
        *session, QStringLiteral("Delete Cards"), [](Project& d) { d.removeCard(d.root()->id); });
    breakWrites();
    EXPECT_FALSE(flushNow());
    // The failed flush leaves the library holding the three cards it had.
    EXPECT_EQ(stored(deck.id)->cards.size(), 3);
}

TEST_F(SavingTest, UndoingStartProjectOnceSavedWritesTheEmptyDeck)
{
    const Project empty = Project::create(QUuid::createUuid(), "New project", test::testTime());
    open(empty);
    SessionStage::change(*session, QStringLiteral("Start Project"), [](Project& d) {
        Card root = settledCard("A thought", 0);
        root.origin = CardOrigin::Root;
        d.cards.insert(root.id, root);
        d.nextSerial = 1;
    });
    settle();
    ASSERT_EQ(stored(empty.id)->cards.size(), 1);
    // Undoing the first card leaves the deck empty, and because the library holds a card, that
    // empty deck is written.
    session->undoStack().undo();
    EXPECT_TRUE(session->project().cards.isEmpty());
    settle();
    EXPECT_TRUE(stored(empty.id)->cards.isEmpty());
    // Once the library holds the empty deck, an empty deck is no longer written.
    const qint64 generation = session->saveGeneration();
    SessionStage::replaceDeck(*session, session->project());
    settle();
    EXPECT_EQ(session->saveGeneration(), generation);
}

TEST_F(SavingTest, ACompletionForASessionThatIsGoneDoesNothing)
{
    open(settledDeck("Garden"));
    // The debounce has passed, so a write is under way when the session is destroyed; its
    // completion must not reach the host.
    clock.advance(ProjectSession::saveDelay);
    session.reset();
    drain();
    EXPECT_EQ(host.summaryUpdates, 0);
}

TEST_F(SavingTest, AfterDiscardNothingIsWritten)
{
    const Project deck = settledDeck("Garden");
    open(deck);
    EXPECT_TRUE(session->isSaveWaiting());
    // Discard drops the waiting save and its timer, so no timer is left pending and flushNow finds
    // nothing to write.
    session->discard();
    EXPECT_FALSE(session->isSaveWaiting());
    settle();
    EXPECT_TRUE(flushNow());
    EXPECT_FALSE(stored(deck.id));
    EXPECT_EQ(clock.pendingCount(), 0);
}

TEST_F(SavingTest, ADurableChangeIsSavedBeforeItCanBeUndoneAndGoesBackWhenTheSaveFails)
{
    const Project deck = settledDeck("Garden");
    open(deck);
    settle();
    const QUuid first = cardTitled(deck, "First").id;
    // What the change's answer said once everything it started has finished; none while
    // it hasn't answered.
    const auto durably = [&](const QString& undoName, const QString& title) {
        std::optional<bool> answered;
        SessionStage::changeAndSave(
            *session, undoName, [&](Project& d) { d.cards.update(first, [&](Card& c) { c.title = title; }); },
            [&answered](bool saved) { answered = saved; });
        // In place at once, before the save lands; undoable only once it has.
        EXPECT_EQ(session->project().cards.find(first)->title, title);
        EXPECT_NE(session->undoStack().undoText(), undoName);
        drain();
        return answered;
    };
    EXPECT_EQ(durably(QStringLiteral("Answer"), "Answered"), true);
    EXPECT_EQ(stored(deck.id)->cards.find(first)->title, "Answered");
    EXPECT_EQ(session->undoStack().undoText(), "Answer");

    breakWrites();
    const Project before = session->project();
    // A refused save puts the deck back as it was, adds no undo entry, answers false and leaves no
    // save waiting.
    EXPECT_EQ(durably(QStringLiteral("Keep This Way"), "Refused"), false);
    EXPECT_EQ(session->project(), before);
    EXPECT_EQ(session->undoStack().undoText(), "Answer");
    EXPECT_FALSE(session->isSaveWaiting());
    mendWrites();

    // An edit that lands while the save is on its way stays, with no step back over it.
    std::optional<bool> answered;
    SessionStage::changeAndSave(
        *session, QStringLiteral("Keep This Way"),
        [&](Project& d) { d.cards.update(first, [](Card& c) { c.title = "Kept"; }); },
        [&answered](bool saved) { answered = saved; });
    // A plain change made before the durable save lands keeps both edits, and its "Rename" entry
    // ends up on top of the undo stack.
    SessionStage::change(*session, QStringLiteral("Rename"),
        [&](Project& d) { d.cards.update(first, [](Card& c) { c.body = "Meanwhile"; }); });
    drain();
    EXPECT_EQ(answered, true);
    EXPECT_EQ(session->project().cards.find(first)->title, "Kept");
    EXPECT_EQ(session->project().cards.find(first)->body, "Meanwhile");
    EXPECT_EQ(session->undoStack().undoText(), "Rename");

    // The answer comes even when the session goes before the save lands.
    answered.reset();
    SessionStage::changeAndSave(
        *session, QStringLiteral("Answer"),
        [&](Project& d) { d.cards.update(first, [](Card& c) { c.title = "Last"; }); },
        [&answered](bool saved) { answered = saved; });
    // Destroying the session does not cancel the durable save: it still lands and answers true.
    session.reset();
    drain();
    EXPECT_EQ(answered, true);
    EXPECT_EQ(stored(deck.id)->cards.find(first)->title, "Last");

    open(*stored(deck.id));
    session->discard();
    answered.reset();
    // After discard the change answers false at once, before anything is drained.
    SessionStage::changeAndSave(
        *session, QStringLiteral("Answer"), [](Project&) {}, [&answered](bool saved) { answered = saved; });
    EXPECT_EQ(answered, false);
}

} // namespace
} // namespace qh::sessiontest
