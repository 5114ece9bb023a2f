/*
 * Tests undo and redo of deck changes in a session. Steps go through SessionStage::change, which
 * records a named undo step; changeWithoutUndo writes live state that an undo must leave alone,
 * such as notes, later builds and serial counters. The tests check that undo restores the earlier
 * deck exactly and repairs view, panel and dealing state that pointed at cards the undo removed.
 * They also check that "Keep This Way" stays one step even though it re-measures heights and the
 * tidy moves cards, that the stack holds at most sixty steps, and that
 * DeckUndoCommand::restoredOver works when called on two decks directly.
 */
#include "app/Session/SessionStage.h"
#include "app/Session/SessionTestSupport.h"

#include "Context/CardRevision.h"
#include "Session/DeckUndoCommand.h"

using namespace std::chrono_literals;

namespace qh::sessiontest {
namespace {

using UndoTest = SessionTest;

// Finds the card by its current title, so after a rename the new title must be used, as the "One"
// lookup below does.
QUuid idOf(const ProjectSession& session, const QString& title)
{
    return cardTitled(session.project(), title).id;
}

// Each slot gets a fresh id, so the pending-list checks below can tell which slot an undo kept.
PendingSlot slotUnder(const QUuid& parent)
{
    PendingSlot slot;
    slot.id = QUuid::createUuid();
    slot.parentID = parent;
    return slot;
}

// Records one undoable step named "Keep"; the undo stack's undoText and redoText read this name
// back.
void keep(ProjectSession& session, const QUuid& id)
{
    SessionStage::change(session, QStringLiteral("Keep"),
        [&](Project& deck) { deck.cards.update(id, [](Card& c) { c.kept = true; }); });
}

// Records one undoable step named "Edit Card" that sets the card's title.
void editCard(ProjectSession& session, const QUuid& id, const QString& title)
{
    SessionStage::change(session, QStringLiteral("Edit Card"),
        [&](Project& deck) { deck.cards.update(id, [&](Card& c) { c.title = title; }); });
}

// The deck's updatedAt belongs to each step: undo brings back the earlier timestamp rather than
// stamping the time of the undo.
TEST_F(UndoTest, UndoPutsBackTheEarlierDeckWithItsOwnDateAndRedoBringsTheChangeBack)
{
    open(settledDeck("Garden"));
    const Project before = session->project();
    // Moving the clock forward makes the kept deck's updatedAt differ from the one in before.
    clock.advance(1min);
    keep(*session, idOf(*session, "First"));
    const Project kept = session->project();
    EXPECT_EQ(kept.updatedAt, clock.now());
    EXPECT_EQ(session->undoStack().undoText(), "Keep");

    // A second advance shows that the undo does not use the clock: the result still equals before,
    // with its older timestamp.
    clock.advance(1min);
    session->undoStack().undo();
    EXPECT_EQ(session->project(), before);
    EXPECT_EQ(session->undoStack().redoText(), "Keep");
    session->undoStack().redo();
    EXPECT_EQ(session->project(), kept);
    EXPECT_EQ(session->undoStack().undoText(), "Keep");
}

// After two steps, two undos and one redo, the live deck has the rename but not the keep, and the
// library must store exactly that deck.
TEST_F(UndoTest, EditUndoRedoAndTheLibraryHoldsTheLiveDeck)
{
    const Project deck = settledDeck("Garden");
    open(deck);
    editCard(*session, idOf(*session, "First"), "One");
    keep(*session, idOf(*session, "Second"));
    session->undoStack().undo();
    session->undoStack().undo();
    session->undoStack().redo();
    // Lets the pending save finish before the library is reopened and read.
    settle();

    reopenLibrary();
    const std::optional<Project> reopened = stored(deck.id);
    ASSERT_TRUE(reopened);
    Project live = session->project();
    // The camera is held by the view, not the project, so it is copied in before the comparison;
    // the stored deck evidently carries it.
    live.camera = session->view().camera();
    EXPECT_EQ(*reopened, live);
    EXPECT_EQ(reopened->cards.find(idOf(*session, "One"))->title, "One");
    EXPECT_FALSE(reopened->cards.find(idOf(*session, "Second"))->kept);
}

// Notes are stored per keystroke and set-aside reasons are never undo steps, so an
// undo must not take back what was typed since.
TEST_F(UndoTest, UndoKeepsTheNotesAndSetAsideReasonsWrittenSince)
{
    open(settledDeck("Garden"));
    const QUuid first = idOf(*session, "First");
    const QUuid second = idOf(*session, "Second");
    // Written before the keep without an undo step, so the reason "later" is never part of any
    // step.
    SessionStage::changeWithoutUndo(*session, [&](Project& d) {
        d.cards.update(second, [](Card& c) {
            c.setAside = true;
            c.setAsideReason = QStringLiteral("later");
        });
    });
    keep(*session, first);
    // Both writes come after the keep and outside any step, so undoing the keep must not take them
    // back.
    SessionStage::changeWithoutUndo(*session, [&](Project& d) {
        d.cards.update(first, [](Card& c) { c.notes = QStringLiteral("typed after the keep"); });
        d.cards.update(second, [](Card& c) { c.setAsideReason = QStringLiteral("never"); });
    });

    // Only the kept flag reverts; the notes and the reason "never" stay as they were last written.
    session->undoStack().undo();
    const Card* undone = session->project().cards.find(first);
    EXPECT_FALSE(undone->kept);
    EXPECT_EQ(undone->notes, "typed after the keep");
    EXPECT_EQ(session->project().cards.find(second)->setAsideReason, "never");

    session->undoStack().redo();
    EXPECT_TRUE(session->project().cards.find(first)->kept);
    EXPECT_EQ(session->project().cards.find(first)->notes, "typed after the keep");
}

// Unlike the reason written without undo above, a reason set in the same step as the set-aside is
// taken back with it, leaving setAsideReason empty.
TEST_F(UndoTest, AReasonGoesWithTheSetAsideThatIsUndone)
{
    open(settledDeck("Garden"));
    const QUuid first = idOf(*session, "First");
    SessionStage::change(*session, QStringLiteral("Set Aside"), [&](Project& d) {
        d.cards.update(first, [](Card& c) {
            c.setAside = true;
            c.setAsideReason = QStringLiteral("not now");
        });
    });
    session->undoStack().undo();
    EXPECT_FALSE(session->project().cards.find(first)->isSetAside());
    EXPECT_FALSE(session->project().cards.find(first)->setAsideReason);
}

// The dealt card exists only because of the "Deal" step, so undoing it must clear every reference
// to it outside the deck.
TEST_F(UndoTest, UndoRepairsWhatPointsAtCardsThatAreGone)
{
    open(settledDeck("Garden"));
    const QUuid root = session->project().root()->id;
    Card dealt = settledCard("Dealt", 3);
    dealt.parentID = root;
    SessionStage::change(
        *session, QStringLiteral("Deal"), [&](Project& d) { d.cards.insert(dealt.id, dealt); });
    // Selection, focus, open panel and pending slots are all set after the step, outside the undo
    // stack.
    SessionStage::view(*session).setSelection({ dealt.id, root });
    SessionStage::view(*session).setFocusID(dealt.id);
    SessionStage::panels(*session).setOpenCardID(dealt.id);
    const PendingSlot under = slotUnder(dealt.id);
    const PendingSlot atRoot = slotUnder(root);
    SessionStage::dealing(*session).setPending({ under, atRoot });

    // Expected after the undo: root stays selected, focus and family clear, the panel closes, and
    // only the slot under root survives.
    session->undoStack().undo();
    EXPECT_EQ(session->view().selection(), QSet<QUuid> { root });
    EXPECT_FALSE(session->view().focusID());
    EXPECT_TRUE(session->view().family().isEmpty());
    EXPECT_FALSE(session->panels().openCardID());
    EXPECT_EQ(session->dealing().pending(), QList<PendingSlot> { atRoot });
}

// Both slots are dropped: one sits under the root that the undo removes, the other under an id
// that was never in the deck.
TEST_F(UndoTest, UndoingStartProjectDropsEveryPendingSlot)
{
    open(Project::create(QUuid::createUuid(), "New project", test::testTime()));
    Card root = settledCard("Thought", 0);
    root.origin = CardOrigin::Root;
    SessionStage::change(
        *session, QStringLiteral("Start Project"), [&](Project& d) { d.cards.insert(root.id, root); });
    SessionStage::dealing(*session).setPending(
        QList<PendingSlot> { slotUnder(root.id), slotUnder(QUuid::createUuid()) });
    session->undoStack().undo();
    EXPECT_TRUE(session->dealing().pending().isEmpty());
}

// A build started after a keep is live work: undoing the keep must not remove it.
TEST_F(UndoTest, ABuildStartedAfterAnEditSurvivesItsUndo)
{
    open(settledDeck("Garden"));
    const QUuid first = idOf(*session, "First");
    clock.advance(1min);
    keep(*session, first);
    clock.advance(1min);
    Door door;
    door.id = QUuid::createUuid();
    door.label = "Build it";
    Card build = settledCard("Building", 3);
    door.targetID = build.id;
    build.createdAt = clock.now();
    build.parentID = first;
    build.viaDoorID = door.id;
    build.build = BuildRun::make(AgentKind::Codex, "/tmp/w", "go", BuildRun::Status::Running, clock.now(),
        std::nullopt, std::nullopt, BuildAccess::Edit);
    // The build card, its door on the first card and the raised serial counter are written without
    // undo, after the keep step.
    SessionStage::changeWithoutUndo(*session, [&](Project& d) {
        d.cards.insert(build.id, build);
        d.cards.update(first, [&](Card& c) { c.doors.append(door); });
        d.nextSerial = 4;
    });

    // The keep reverts, but the build card, the one door leading to it and nextSerial 4 all
    // remain.
    session->undoStack().undo();
    const Project& now = session->project();
    EXPECT_FALSE(now.cards.find(first)->kept);
    ASSERT_TRUE(now.cards.contains(build.id));
    ASSERT_EQ(now.cards.find(first)->doors.size(), 1);
    EXPECT_EQ(now.cards.find(first)->doors.first().targetID, build.id);
    EXPECT_EQ(now.nextSerial, 4);
}

// Undoing "Keep This Way" takes the ways' kept marks back with their set-aside marks,
// while the kept run's record, which now describes the main folder, stays as it is live;
// redoing brings the marks back.
TEST(DeckUndoRestore, AKeptMarkGoesBackWithItsStepWhileTheRunStaysLive)
{
    // Calls restoredOver directly without a session: the first argument is the deck to go back to,
    // and the second is the live deck it is laid over.
    Project before = settledDeck("Ways");
    Card way = settledCard("Way 2", 3);
    way.build = BuildRun::make(AgentKind::ClaudeCode, "/tmp/copies/2/site", "darker", BuildRun::Status::Done,
        QDateTime::currentDateTimeUtc(), std::nullopt, std::nullopt, BuildAccess::Commands);
    // The variant's kept mark is left unset, so before holds no decision.
    way.build->variant = BuildVariant::make(QUuid::createUuid(), 1, 3, "/tmp/site", "bold", false);
    before.cards.insert(way.id, way);
    Project kept = before;
    kept.cards.update(way.id, [](Card& card) {
        card.build->variant->kept = true;
        // The keep also points the run's folder at the main folder, "/tmp/site".
        card.build->folder = QStringLiteral("/tmp/site");
    });

    // The kept mark follows before and is cleared, but the folder follows the live deck and stays
    // "/tmp/site".
    const Project undone = DeckUndoCommand::restoredOver(before, kept);
    EXPECT_FALSE(undone.cards.find(way.id)->build->variant->kept.has_value());
    EXPECT_EQ(undone.cards.find(way.id)->build->folder, "/tmp/site");
    // Swapping the roles redoes the keep: kept is laid over undone, and the mark comes back as
    // true.
    const Project redone = DeckUndoCommand::restoredOver(kept, undone);
    EXPECT_EQ(redone.cards.find(way.id)->build->variant->kept, true);
}

// Measures a way taller while it still offers to be kept, as a face whose actions wrap
// onto a second row does; every other card keeps its height.
class WayMeasurer final : public HeightMeasurer {
public:
    // kept is an optional, so this test asks whether it has a value: a way marked either kept or
    // not kept measures 260, and an undecided way measures 300.
    CardHeights measure(const Card& card, bool) override
    {
        double height = card.height;
        if (card.build && card.build->variant)
            height = card.build->variant->kept ? 260 : 300;
        // Returns the paper-theme height, the height itself and the current metrics version.
        return { QMap<QString, double> { { QStringLiteral("paper"), height } }, height,
            Card::currentMetrics };
    }
};

// Three finished ways under the starting card, the second with a card of its own below
// it, all laid out by the tidy: a way's height moves what hangs below it.
class KeepWayUndoTest : public UndoTest {
protected:
    // Starts every way at 300, the height WayMeasurer gives an undecided way, so the opening
    // settle changes no height.
    void SetUp() override
    {
        UndoTest::SetUp();
        host.measurer = std::make_shared<WayMeasurer>();
        Project deck = settledDeck("Ways");
        const QUuid root = deck.root()->id;
        const QUuid group = QUuid::createUuid();
        for (int index = 0; index < 3; ++index) {
            Card way = settledCard(QStringLiteral("Way %1").arg(index + 1), 4 + index);
            way.parentID = root;
            way.height = 300;
            way.themeHeights = QMap<QString, double> { { QStringLiteral("paper"), 300.0 } };
            way.build = BuildRun::make(AgentKind::ClaudeCode, QStringLiteral("/tmp/ways/%1").arg(index + 1),
                "Make it", BuildRun::Status::Done, deck.updatedAt, std::nullopt, std::nullopt,
                BuildAccess::Edit);
            // All three ways share one group, index 0 to 2 of 3, so keeping one decides the
            // others; the test shows the rest set aside.
            way.build->variant = BuildVariant::make(group, index, 3, "/tmp/site", "bold", false);
            deck.cards.insert(way.id, way);
            ways.append(way.id);
        }
        Card below = settledCard("Below", 7);
        below.parentID = ways.at(1);
        deck.cards.insert(below.id, below);
        // Clearing userPositioned lets the tidy place every card, so a way's height change moves
        // Below, which hangs under the second way.
        for (const QUuid& id : deck.cards.keys())
            deck.cards.update(id, [](Card& card) { card.userPositioned = false; });
        open(deck);
        settle();
    }

    // The build side brought the second way into the main folder.
    std::optional<bool> keepSecond()
    {
        // The callback records the save's answer; drain runs the queued work so it arrives, and an
        // empty optional means the answer never came.
        std::optional<bool> saved;
        SessionStage::buildWrites(*session).keptWay(ways.at(1), QStringLiteral("/tmp/site"),
            QStringLiteral("b1"), QStringLiteral("a1"),
            { FileChange { "index.html", FileChange::Kind::Modified, 1, 1 } },
            [&saved](bool answer) { saved = answer; });
        drain();
        return saved;
    }

    // Checks the ways are measured at 300 right after the undo, in the same step, not after a
    // later pass.
    void expectUndecided(const Project& deck) const
    {
        for (const QUuid& id : ways) {
            const Card& way = *deck.cards.find(id);
            SCOPED_TRACE(way.title.toStdString());
            EXPECT_FALSE(way.build->variant->kept.has_value());
            EXPECT_FALSE(way.isSetAside());
            EXPECT_EQ(way.height, 300) << "measured as it shows, in the same step";
        }
    }

    QList<QUuid> ways;
};

// The keep changes every way's height, so the tidy moves cards while the step's save is
// on its way: neither that nor the heights is a step of its own, and one Ctrl+Z puts
// every mark back, measured as the ways show again.
TEST_F(KeepWayUndoTest, OneUndoPutsEveryMarkBackAfterTheHeightsChanged)
{
    const QString belowTitle = QStringLiteral("Below");
    const double belowY = cardTitled(session->project(), belowTitle).y;
    // Baseline count, so the assertions below can show the keep added exactly one step.
    const int steps = session->undoStack().count();
    ASSERT_EQ(keepSecond(), true);
    const Project kept = session->project();
    for (const QUuid& id : ways)
        EXPECT_EQ(kept.cards.find(id)->height, 260) << "every way measured with the keep";
    EXPECT_NE(cardTitled(kept, belowTitle).y, belowY) << "the tidy moved what hangs below";
    EXPECT_TRUE(kept.cards.find(ways.at(0))->isSetAside());
    // One step, although the re-measured heights and the tidy's moves came after the keep.
    EXPECT_EQ(session->undoStack().count(), steps + 1);
    ASSERT_EQ(session->undoStack().undoText(), "Keep This Way");

    session->undoStack().undo();
    expectUndecided(session->project());
    EXPECT_EQ(session->project().cards.find(ways.at(1))->build->folder, "/tmp/site") << "the run stays live";
    // Lets the tidy that follows the undo run; it must not add a step of its own.
    drain();
    EXPECT_EQ(session->undoStack().count(), steps + 1) << "the tidy after the undo is no step";

    // Redo restores the whole decision: way 2 kept, way 3 marked not kept and set aside, and every
    // way at 260.
    session->undoStack().redo();
    drain();
    EXPECT_EQ(session->project().cards.find(ways.at(1))->build->variant->kept, true);
    EXPECT_EQ(session->project().cards.find(ways.at(2))->build->variant->kept, false);
    EXPECT_TRUE(session->project().cards.find(ways.at(2))->isSetAside());
    for (const QUuid& id : ways)
        EXPECT_EQ(session->project().cards.find(id)->height, 260);
}

// A keep whose save fails goes back whole, though the tidy moved cards meanwhile.
TEST_F(KeepWayUndoTest, AKeepThatCantBeSavedGoesBackThoughTheTidyMovedCards)
{
    // breakWrites makes the keep's save fail, so the callback answers false and the keep is rolled
    // back.
    const int steps = session->undoStack().count();
    breakWrites();
    EXPECT_EQ(keepSecond(), false);
    mendWrites();
    expectUndecided(session->project());
    // The folder returns to the way's own copy, and no step is left on the stack.
    EXPECT_EQ(session->project().cards.find(ways.at(1))->build->folder, "/tmp/ways/2");
    EXPECT_EQ(session->undoStack().count(), steps);
}

// Second's receipt records first's revision as it was when the deck was built, so later notes on
// first make Second stale.
TEST_F(UndoTest, TheForcedRefreshAfterUndoAssignsOnlyWhenAMarkChanged)
{
    Project deck = settledDeck("Garden");
    const Card first = cardTitled(deck, "First");
    deck.cards.update(cardTitled(deck, "Second").id, [&](Card& c) {
        ContextReceipt receipt;
        receipt.dependencies = { ContextDependency { first.id, CardRevision::of(first) } };
        c.contextReceipt = receipt;
    });
    open(deck);
    const QUuid second = idOf(*session, "Second");
    const QUuid root = session->project().root()->id;

    // The keep touches only the root, which Second's receipt does not depend on.
    keep(*session, root);
    qint64 revision = session->projectRevision();
    session->undoStack().undo();
    EXPECT_EQ(session->projectRevision(), revision + 1); // nothing went stale

    // Notes on the first card since the keep change its meaning and survive the
    // undo, so the restored deck's marks are out of date and are put right.
    session->undoStack().redo();
    SessionStage::changeWithoutUndo(*session,
        [&](Project& d) { d.cards.update(first.id, [](Card& c) { c.notes = QStringLiteral("new"); }); });
    EXPECT_EQ(session->project().cards.find(second)->staleDependencies, QList<QUuid> { first.id });
    revision = session->projectRevision();
    session->undoStack().undo();
    // Two revisions: one for the restored deck and one for the refresh that puts back Second's
    // stale mark against first.
    EXPECT_EQ(session->projectRevision(), revision + 2);
    EXPECT_EQ(session->project().cards.find(second)->staleDependencies, QList<QUuid> { first.id });
}

// 61 edits overflow the sixty-step cap, so the oldest step, First to "0", is dropped; undoing all
// sixty remaining steps stops at title "0".
TEST_F(UndoTest, TheStackHoldsSixtyStepsAndDiscardEmptiesIt)
{
    open(settledDeck("Garden"));
    const QUuid first = idOf(*session, "First");
    for (int i = 0; i < 61; ++i)
        editCard(*session, first, QString::number(i));
    EXPECT_EQ(session->undoStack().count(), 60);
    while (session->undoStack().canUndo())
        session->undoStack().undo();
    EXPECT_EQ(session->project().cards.find(first)->title, "0");
    session->discard();
    EXPECT_EQ(session->undoStack().count(), 0);
}

} // namespace
} // namespace qh::sessiontest
