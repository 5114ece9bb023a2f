/*
 * Exercises BuildDeckAccess, which reads and changes decks for the build side whether or not the
 * session has them open. The fixture stores two decks, "Open" and "Closed", each with a finished
 * build that names snapshots, and starts the app on "Open". Small helpers wrap the access object's
 * callback calls and wait for their answers. The tests check that the open deck changes in the
 * session, that a stored deck is loaded, changed and saved in the order asked, that failed saves
 * are told and rolled back, that a kept way is one undo step, and that clearing snapshot
 * references rewrites every deck.
 */
#include "app/App/AppTestSupport.h"

#include "BuildSide/BuildAttention.h"
#include "BuildSide/BuildDeckAccess.h"
#include "Session/ProjectSession.h"
#include "app/Session/SessionStage.h"

#include <algorithm>

namespace qh::apptest {
namespace {

using sessiontest::settledDeck;

class BuildDeckAccessTest : public AppTest {
protected:
    // Seeding and the last-project setting come before start() so the session opens "Open";
    // attention is made before decks because decks is built on it.
    void SetUp() override
    {
        AppTest::SetUp();
        open = settledDeck("Open");
        closed = settledDeck("Closed");
        // "Closed" is stamped a minute earlier than "Open", so their stored times differ.
        closed.updatedAt = open.updatedAt.addSecs(-60);
        giveSnapshots(open);
        giveSnapshots(closed);
        seed({ open, closed });
        SettingsStore(folder.filePath("Settings.json"), {}).setLastProject(open.id);
        start();
        ASSERT_EQ(app->session()->project().id, open.id);
        attention = std::make_unique<BuildAttention>(*app);
        decks = std::make_unique<BuildDeckAccess>(*app, *attention);
    }
    // SetUp's order reversed: decks goes before the attention it was built on, and both go before
    // the app is torn down.
    void TearDown() override
    {
        decks.reset();
        attention.reset();
        AppTest::TearDown();
    }

    // Reads the deck as the store holds it, with the load run off the GUI thread.
    std::optional<Project> stored(const QUuid& id)
    {
        return sessiontest::offGuiThread([&] { return app->store()->load(id); });
    }
    // The key that sorts first; the deck must have at least one card.
    QUuid firstCard(const Project& deck) const { return deck.cards.sortedKeys().first(); }

    // Waits for an answer that may come later; fails the test when none comes.
    template<class T>
    T answer(const std::shared_ptr<std::optional<T>>& slot)
    {
        // Polls for up to 20 seconds; when nothing comes, a default-made T stands in for the
        // answer so the test can go on to its other checks.
        EXPECT_TRUE(test::waitFor([slot] { return slot->has_value(); }, 20000)) << "no answer";
        return slot->value_or(T());
    }
    Expected<void, QString> changeProject(const QUuid& id, std::function<void(Project&)> change)
    {
        // The slot is shared with the callback, so an answer that lands after the test has stopped
        // waiting still writes to live memory.
        auto slot = std::make_shared<std::optional<Expected<void, QString>>>();
        decks->changeProject(id, std::move(change), [slot](Expected<void, QString> saved) { *slot = saved; });
        return answer(slot);
    }
    std::optional<Project> project(const QUuid& id)
    {
        auto slot = std::make_shared<std::optional<std::optional<Project>>>();
        decks->project(id, [slot](std::optional<Project> deck) { *slot = std::move(deck); });
        return answer(slot);
    }
    bool keptWay(
        const QUuid& cardID, const QString& before, const QString& after, const QList<FileChange>& changes)
    {
        auto slot = std::make_shared<std::optional<bool>>();
        // The main folder is always "/tmp/main", which the kept-way test later finds on the kept
        // card.
        decks->keptWay(cardID, "/tmp/main", before, after, changes, [slot](bool saved) { *slot = saved; });
        return answer(slot);
    }
    Expected<void, QString> clearSnapshotReferences()
    {
        auto slot = std::make_shared<std::optional<Expected<void, QString>>>();
        decks->clearSnapshotReferences([slot](Expected<void, QString> cleared) { *slot = cleared; });
        return answer(slot);
    }
    static void giveSnapshots(Project& deck)
    {
        // The deck's first card gets a finished edit build whose before and after snapshots are
        // "b0" and "a0", which gives clearing something to remove.
        deck.cards.update(deck.cards.sortedKeys().first(), [](Card& card) {
            card.build = BuildRun::make(AgentKind::ClaudeCode, "/tmp/run", "Try it", BuildRun::Status::Done,
                card.createdAt, std::nullopt, std::nullopt, BuildAccess::Edit);
            card.build->before = QStringLiteral("b0");
            card.build->after = QStringLiteral("a0");
        });
    }
    // True while the deck still names a snapshot: clearing its snapshot history would then give a
    // different deck.
    static bool namesSnapshots(const Project& deck) { return !(deck.clearingBuildSnapshotHistory() == deck); }
    static std::function<void(Card&)> retitle(const QString& title)
    {
        // The title is captured by value, since a change to a stored deck runs after the caller
        // has returned.
        return [title](Card& card) { card.title = title; };
    }

    Project open;
    Project closed;
    std::unique_ptr<BuildAttention> attention;
    std::unique_ptr<BuildDeckAccess> decks;
};

TEST_F(BuildDeckAccessTest, TheOpenDeckChangesInTheSessionAndSavesAtOnceOnlyWhenAsked)
{
    const QUuid card = firstCard(open);
    // Both flags false: the session changes at once but its save only waits, so after draining the
    // store still has the old title.
    decks->write(open.id, card, false, false, retitle("Debounced"));
    EXPECT_EQ(app->session()->project().cards.value(card).title, "Debounced");
    drain();
    EXPECT_NE(stored(open.id)->cards.value(card).title, "Debounced");
    EXPECT_TRUE(app->session()->isSaveWaiting());

    // Both flags true: the save is made at once, so the store has the new title after draining.
    decks->write(open.id, card, true, true, retitle("At once"));
    drain();
    EXPECT_EQ(stored(open.id)->cards.value(card).title, "At once");
    EXPECT_EQ(decks->openProjectID(), open.id);
    // The open deck is read from the session, at once.
    bool read = false;
    // The callback has already run when project() returns, as read is checked straight after with
    // no wait.
    decks->project(open.id, [&read](std::optional<Project> deck) { read = deck && deck->name == "Open"; });
    EXPECT_TRUE(read);
}

// A card an agent puts on the open deck keeps clear of the cards being dealt there and
// arrives as they do; on a closed deck nothing is kept clear and nothing arrives.
TEST_F(BuildDeckAccessTest, CardsPutOnTheOpenDeckKeepClearOfDealingAndArrive)
{
    ProjectSession& session = *app->session();
    PendingSlot slot;
    slot.id = QUuid::createUuid();
    slot.rect = QRectF(900, 40, 300, 236);
    // One pending slot at (900, 40), 300 by 236, stands for a card being dealt; only the open deck
    // reports it as a reserved place.
    SessionStage::dealing(session).setPending({ slot });
    EXPECT_EQ(decks->reservedPlaces(open.id), QList<QRectF> { slot.rect });
    EXPECT_TRUE(decks->reservedPlaces(closed.id).isEmpty());

    const QUuid asked = QUuid::createUuid();
    // The card announced on the closed deck leaves the session's fresh cards alone; on the open
    // deck it arrives from (10, 20) with no delay.
    decks->arriving(closed.id, asked, QPointF(10, 20));
    EXPECT_FALSE(session.dealing().fresh().contains(asked));
    decks->arriving(open.id, asked, QPointF(10, 20));
    ASSERT_TRUE(session.dealing().fresh().contains(asked));
    EXPECT_EQ(session.dealing().fresh().value(asked).from, QPointF(10, 20));
    EXPECT_EQ(session.dealing().fresh().value(asked).delay, 0);
}

TEST_F(BuildDeckAccessTest, AClosedDeckIsLoadedChangedAndSavedInTheOrderAsked)
{
    const QUuid card = firstCard(closed);
    // Moving the clock 30 hours on lets the stored stamp show that the save used the session clock
    // rather than the seeded time.
    clock.advance(std::chrono::hours(30));
    // Nothing of a stored deck waits on this thread: every step answers later, each
    // seeing the steps before it; a change is told once its save has landed.
    QStringList heard;
    decks->write(closed.id, card, false, false, retitle("Stored"));
    decks->project(closed.id, [&heard, card](std::optional<Project> deck) {
        heard.append(deck ? deck->cards.value(card).title : QStringLiteral("none"));
    });
    decks->changeProject(
        closed.id, [](Project& deck) { deck.constraints = "Quiet"; },
        [&heard](Expected<void, QString> saved) {
            heard.append(saved ? QStringLiteral("saved") : saved.error());
        });
    decks->write(closed.id, card, false, false, retitle("Later"));
    decks->project(closed.id, [&heard, card](std::optional<Project> deck) {
        heard.append(
            deck ? deck->constraints + u' ' + deck->cards.value(card).title : QStringLiteral("none"));
    });
    // Every callback so far is still pending: none has run on this thread yet.
    EXPECT_TRUE(heard.isEmpty());
    ASSERT_TRUE(test::waitFor([&heard] { return heard.size() == 3; }, 20000))
        << heard.join(u'|').toStdString();
    // The first read sees "Stored"; the second sees "Quiet" and "Later"; the change's "saved"
    // comes last, after that later read, because it is told only once its save lands.
    EXPECT_EQ(heard, QStringList({ "Stored", "Quiet Later", "saved" }));
    drain();
    EXPECT_EQ(stored(closed.id)->cards.value(card).title, "Later");
    EXPECT_EQ(stored(closed.id)->constraints, "Quiet");
    EXPECT_EQ(stored(closed.id)->updatedAt, clock.now()) << "stamped by the session clock";
    // Working on the stored deck does not switch the session away from "Open".
    EXPECT_EQ(app->session()->project().id, open.id);

    // An id no deck has: the change fails with that error text and the read answers with no deck.
    const Expected<void, QString> missing = changeProject(QUuid::createUuid(), [](Project&) {});
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "The deck is unavailable.");
    EXPECT_FALSE(project(QUuid::createUuid()));
}

TEST_F(BuildDeckAccessTest, EveryDeckIsListedTheOpenOneAsTheSessionHoldsIt)
{
    const QUuid card = firstCard(open);
    // The write is left unsaved, so the listed "Open" can only carry the new title if it comes
    // from the session rather than the store.
    decks->write(open.id, card, false, false, retitle("Not saved yet"));
    auto slot = std::make_shared<std::optional<QList<Project>>>();
    decks->allProjects([slot](QList<Project> all) { *slot = std::move(all); });
    const QList<Project> all = answer(slot);
    ASSERT_EQ(all.size(), 2);
    const auto openOne
        = std::find_if(all.begin(), all.end(), [&](const Project& deck) { return deck.id == open.id; });
    const auto closedOne
        = std::find_if(all.begin(), all.end(), [&](const Project& deck) { return deck.id == closed.id; });
    ASSERT_NE(openOne, all.end());
    ASSERT_NE(closedOne, all.end());
    EXPECT_EQ(openOne->cards.contents(), app->session()->project().cards.contents())
        << "the session's own deck";
    EXPECT_EQ(openOne->cards.value(card).title, "Not saved yet");
    EXPECT_EQ(closedOne->cards.size(), closed.cards.size());
    EXPECT_EQ(closedOne->name, "Closed");
}

TEST_F(BuildDeckAccessTest, AFailedSaveRestoresTheOpenDeck)
{
    const Project before = app->session()->project();
    // Writes fail from here until mendWrites(); mending before the checks lets later writes in the
    // test succeed.
    breakWrites();
    const Expected<void, QString> saved
        = changeProject(open.id, [](Project& deck) { deck.constraints = "Never kept"; });
    mendWrites();
    ASSERT_FALSE(saved);
    // The session's deck is back to its constraints from before the change, and a notice says the
    // change was not applied.
    EXPECT_EQ(app->session()->project().constraints, before.constraints);
    ASSERT_TRUE(app->session()->notice());
    EXPECT_TRUE(app->session()->notice()->text.startsWith(
        "The canvas change couldn't be saved and was not applied. "));
}

TEST_F(BuildDeckAccessTest, AFailedSaveOfAStoredDeckIsToldAndLeavesItAsItWas)
{
    // For a stored deck the store keeps its old constraints and the notice names the failed save.
    breakWrites();
    const Expected<void, QString> saved
        = changeProject(closed.id, [](Project& deck) { deck.constraints = "Never kept"; });
    mendWrites();
    ASSERT_FALSE(saved);
    EXPECT_NE(stored(closed.id)->constraints, "Never kept");
    ASSERT_TRUE(app->session()->notice());
    EXPECT_TRUE(app->session()->notice()->text.startsWith("The deck couldn't be saved: "));
}

// Three ways of one request under the open deck's first card; the second is kept.
TEST_F(BuildDeckAccessTest, AKeptWayIsOneSavedUndoStepOfTheOpenDeck)
{
    const QUuid group = QUuid::createUuid();
    QList<QUuid> ways;
    // The three ways are copies of the first card sharing one group id, indexes 0 to 2 of 3, each
    // in its own /tmp/way folder; adding them without undo makes the step count a clean baseline.
    SessionStage::changeWithoutUndo(*app->session(), [&](Project& deck) {
        for (qint64 index = 0; index < 3; ++index) {
            Card card = deck.cards.value(firstCard(open));
            card.id = QUuid::createUuid();
            card.build
                = BuildRun::make(AgentKind::ClaudeCode, QStringLiteral("/tmp/way%1").arg(index), "Try it",
                    BuildRun::Status::Done, card.createdAt, std::nullopt, std::nullopt, BuildAccess::Edit);
            card.build->variant = BuildVariant::make(group, index, 3, "/tmp/main", QString(), false);
            deck.cards.insert(card.id, card);
            ways.append(card.id);
        }
    });
    const int steps = app->session()->undoStack().count();
    const QList<FileChange> changes { FileChange { "a.txt", FileChange::Kind::Modified, 1, 1 } };
    // Keeping index 1 is "way 2 of 3": it moves to the main folder with "a1" as its after
    // snapshot, and way 0 is set aside with that wording.
    ASSERT_TRUE(keptWay(ways.at(1), QStringLiteral("b1"), QStringLiteral("a1"), changes));

    const Project deck = app->session()->project();
    EXPECT_EQ(deck.cards.value(ways.at(1)).build->folder, "/tmp/main");
    EXPECT_EQ(deck.cards.value(ways.at(1)).build->after, "a1");
    EXPECT_EQ(deck.cards.value(ways.at(0)).setAsideReason, "You kept way 2 of 3.");
    drain();
    EXPECT_EQ(stored(open.id)->cards.value(ways.at(1)).build->folder, "/tmp/main");
    // The keep adds exactly one undo step to the baseline.
    EXPECT_EQ(app->session()->undoStack().count(), steps + 1);
    EXPECT_EQ(app->session()->undoStack().undoText(), "Keep This Way");
    EXPECT_EQ(app->session()->notice()->text,
        "This path's changes are in your folder now. Undo them from its card.");

    // With writes broken the keep answers false and way 3 keeps its own folder in the session,
    // while the notice says its files landed though the deck and undo data were not saved.
    breakWrites();
    EXPECT_FALSE(keptWay(ways.at(2), QStringLiteral("b2"), QStringLiteral("a2"), changes));
    mendWrites();
    EXPECT_EQ(app->session()->project().cards.value(ways.at(2)).build->folder, "/tmp/way2");
    EXPECT_TRUE(app->session()->notice()->text.startsWith(
        "This path's files are in your folder, but its deck and Undo information couldn't be saved. "));
}

TEST_F(BuildDeckAccessTest, ClearingSnapshotsRewritesEveryDeckAndTheOpenOneWithoutAnUndoStep)
{
    // Clearing is checked in the store for both decks and in the session for the open one; the
    // undo count must not move and no save may be left waiting.
    const int steps = app->session()->undoStack().count();
    ASSERT_TRUE(clearSnapshotReferences());
    drain();
    EXPECT_FALSE(namesSnapshots(*stored(closed.id)));
    EXPECT_FALSE(namesSnapshots(app->session()->project()));
    EXPECT_FALSE(namesSnapshots(*stored(open.id)));
    EXPECT_FALSE(app->session()->isSaveWaiting());
    EXPECT_EQ(app->session()->undoStack().count(), steps);
}

TEST_F(BuildDeckAccessTest, ALibraryThatCantBeRewrittenLeavesTheOpenDeckAlone)
{
    // With writes broken the clear fails with some error text, and the open deck still names its
    // snapshots.
    breakWrites();
    const Expected<void, QString> cleared = clearSnapshotReferences();
    mendWrites();
    ASSERT_FALSE(cleared);
    EXPECT_FALSE(cleared.error().isEmpty());
    EXPECT_TRUE(namesSnapshots(app->session()->project()));
    // The manager words the failure; nothing is said here.
    EXPECT_FALSE(app->session()->notice());
}

} // namespace
} // namespace qh::apptest
