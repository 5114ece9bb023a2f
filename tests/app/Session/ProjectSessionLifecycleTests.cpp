/*
 * Opens decks through the SessionTest fixture and checks what a ProjectSession repairs, keeps and
 * reports as it opens and while it runs. Each test builds a deck with settledDeck or settledCard
 * and opens it. It then reads the session's project, view, dealing and notice state, and changes
 * that state only through SessionStage. The fixture's fake clock drives every timed step, so
 * notices, build stamps and busy times are compared against clock.now() rather than real time. The
 * fake host supplies the builds counted as running and records the builds that get stopped.
 */
#include "Session/OpenDeckPointer.h"
#include "app/Session/SessionStage.h"
#include "app/Session/SessionTestSupport.h"

#include <QSignalSpy>

using namespace std::chrono_literals;

namespace qh::sessiontest {
namespace {

using LifecycleTest = SessionTest;

TEST_F(LifecycleTest, ADeckWithoutARootCardOpensAtTheOriginButRemembersItsCamera)
{
    Project deck = settledDeck("Garden", { "Root thought", "First" });
    deck.camera = Camera { 300, 200, 0.4 };
    for (const bool withRoot : { true, false }) {
        SCOPED_TRACE(withRoot ? "root" : "no root");
        Project opened = deck;
        if (!withRoot)
            opened.cards.remove(opened.root()->id);
        open(opened);
        // Without the root the session opens at the default camera, yet the deck's own camera is
        // still what it reports as last saved.
        EXPECT_EQ(session->view().camera(), withRoot ? deck.camera : Camera {});
        EXPECT_EQ(session->lastSavedCamera(), deck.camera);
    }
}

TEST_F(LifecycleTest, AViewsHoldOnTheOpenDeckReadsNullOnceItsSessionIsGone)
{
    open(settledDeck("Garden", { "Root thought", "First" }));
    const OpenDeckPointer held(session.get());
    // The pointer does not keep the session alive: it and its copy both read null once the session
    // is destroyed.
    ASSERT_TRUE(held);
    EXPECT_EQ(held->project().name, QStringLiteral("Garden"));
    const OpenDeckPointer copy = held;
    session.reset();
    EXPECT_FALSE(held);
    EXPECT_EQ(held.get(), nullptr);
    EXPECT_EQ(copy.get(), nullptr);
}

TEST_F(LifecycleTest, ASetAsideCardOpensSetAsideOnlyAndEachRepairCounts)
{
    Project deck = settledDeck("Garden", { "Root thought", "Aside", "Also aside" });
    // Only "Aside" starts kept, so the two cards differ in that field, yet all four flags must
    // come out cleared on both.
    for (const QString title : { "Aside", "Also aside" }) {
        deck.cards.update(cardTitled(deck, title).id, [&](Card& c) {
            c.setAside = true;
            c.kept = title == "Aside";
            c.keptAt = test::testTime();
            c.decided = true;
            c.groundRule = true;
        });
    }
    open(deck);
    for (const Card& card : session->project().cards) {
        if (!card.isSetAside())
            continue;
        EXPECT_FALSE(card.kept);
        EXPECT_FALSE(card.keptAt);
        EXPECT_FALSE(card.decided);
        EXPECT_FALSE(card.groundRule);
    }
    // Opening counts as one change and each of the two set-aside cards adds four, so the expected
    // revision is 1 + 2 * 4 = 9.
    EXPECT_EQ(session->projectRevision(), 1 + 2 * 4);
}

TEST_F(LifecycleTest, LandedCardsBecomeDocumentsWithANoticeThatStays)
{
    Project deck = settledDeck("Garden");
    Card landed = settledCard("Report", 3);
    landed.origin = CardOrigin::Landing;
    landed.parentID = deck.root()->id;
    deck.cards.insert(landed.id, landed);
    // The landed card is gone from the opened deck, and its notice is still up an hour later,
    // unlike a notice that times out.
    open(deck);
    EXPECT_FALSE(session->project().cards.contains(landed.id));
    ASSERT_TRUE(session->notice());
    EXPECT_EQ(session->notice()->text,
        "Your landed cards are now documents. Their text and source cards are preserved.");
    clock.advance(1h);
    EXPECT_TRUE(session->notice());
}

TEST_F(LifecycleTest, AReadOnlyLibraryIsReportedForADeckWithCardsOnly)
{
    const Project deck = settledDeck("Garden");
    ASSERT_TRUE(offGuiThread([&] { return bool(store->save(deck)); }));
    // Raising the schema version in the library file is what makes the reopened store read-only.
    storetest::execOn(libraryPath(), "PRAGMA user_version = 2");
    reopenLibrary();
    ASSERT_TRUE(store->isReadOnly());
    const QString refusal = QStringLiteral("This library was saved by a newer version of Quillhaven. Update "
                                           "Quillhaven to keep working; nothing here will be changed.");

    // A deck with no cards has nothing to write, so no refusal is shown for it.
    open(Project::create(QUuid::createUuid(), "Empty", test::testTime()));
    EXPECT_FALSE(session->saveError());

    open(deck);
    EXPECT_EQ(session->saveError(), refusal);
    settle();
    EXPECT_EQ(session->saveError(), refusal); // the store refuses the write the same way
}

TEST_F(LifecycleTest, ProvisionalNames)
{
    const struct {
        const char* thought;
        const char* name;
    } cases[] = {
        { "one two three four five six seven eight", "one two three four five" },
        { "How do we share the garden?", "How do we share the" },
        { "Can we share it?", "Can we share it" },
        { "\"Why \u201cshare\u201d at all?\"", "Why \u201cshare\u201d at all" },
        { "first\nsecond", "first second" },
        { "   \t ", "" },
        { "", "" },
    };
    // A name keeps at most the first five words and drops a trailing question mark and surrounding
    // straight quotes. Line breaks become spaces, and blank input gives an empty name. Curly
    // quotes inside the words survive.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.thought);
        EXPECT_EQ(ProjectSession::provisionalName(QString::fromUtf8(c.thought)), QString::fromUtf8(c.name));
    }
}

TEST_F(LifecycleTest, OnlyTheNewestNoticeClearsAndItClearsWithAnEase)
{
    open(settledDeck("Garden"));
    QList<Motion> motions;
    QObject::connect(session.get(), &ProjectSession::noticeChanged, [&](Motion m) { motions.append(m); });
    // Second lasts its own five seconds: it still shows 4.999 s after it was posted and is gone at
    // 5 s. The timer started by First, which would fire two seconds after Second appears, does not
    // clear it.
    session->notify("First");
    clock.advance(3s);
    session->notify("Second", QStringLiteral("Undo"));
    clock.advance(4s + 999ms);
    ASSERT_TRUE(session->notice());
    EXPECT_EQ(session->notice()->text, "Second");
    clock.advance(1ms);
    EXPECT_FALSE(session->notice());
    // Posting either notice emits with no motion; only the timed clear eases out over 0.25.
    EXPECT_EQ(motions, (QList<Motion> { Motion::none(), Motion::none(), Motion::easeOut(0.25) }));
}

TEST_F(LifecycleTest, PublishedFieldsSignalRealChangesOnlyAndCarryTheirMotion)
{
    open(settledDeck("Garden"));
    QSignalSpy selection(&session->view(), &SessionViewState::selectionChanged);
    const QUuid id = session->project().root()->id;
    // Selecting the same card twice emits once, because only a real change is published.
    SessionStage::view(*session).setSelection({ id });
    SessionStage::view(*session).setSelection({ id });
    EXPECT_EQ(selection.count(), 1);

    QList<Motion> motions;
    QObject::connect(
        &session->view(), &SessionViewState::cameraChanged, [&](Motion m) { motions.append(m); });
    // The camera set inside animate carries the spring. The identical set after it emits nothing,
    // and the motion does not outlast the animate call.
    session->animate(Motion::spring(0.55, 0.9), [&] {
        SessionStage::view(*session).setCamera(Camera { 1, 2, 1 });
    });
    SessionStage::view(*session).setCamera(Camera { 1, 2, 1 });
    EXPECT_EQ(motions, QList<Motion> { Motion::spring(0.55, 0.9) });
    EXPECT_EQ(session->currentMotion(), Motion::none());

    // Notices have no equality: the same words are news again.
    QSignalSpy notice(session.get(), &ProjectSession::noticeChanged);
    session->setNotice(std::nullopt);
    session->setNotice(std::nullopt);
    EXPECT_EQ(notice.count(), 2);
}

TEST_F(LifecycleTest, TheThinkingPanelRemembersWhenItBecameBusy)
{
    open(settledDeck("Garden"));
    SessionStage::dealing(*session).setHarnessBusy(true);
    const QDateTime started = clock.now();
    // The start time is taken on the first switch to busy; a repeated true keeps it and false
    // clears it.
    EXPECT_EQ(session->dealing().harnessStartedAt(), started);
    clock.advance(5s);
    SessionStage::dealing(*session).setHarnessBusy(true);
    EXPECT_EQ(session->dealing().harnessStartedAt(), started);
    SessionStage::dealing(*session).setHarnessBusy(false);
    EXPECT_FALSE(session->dealing().harnessStartedAt());
}

TEST_F(LifecycleTest, CancelAllCancelsTheWorkButLeavesSlotsAndTheSave)
{
    open(settledDeck("Garden"));
    PendingSlot slot;
    slot.id = QUuid::createUuid();
    slot.parentID = session->project().root()->id;
    SessionStage::dealing(*session).setPending({ slot });
    SessionStage::dealing(*session).setHarnessBusy(true);
    // Cancelling stops only the thinking work: the pending slot and the waiting save both survive
    // it.
    session->cancelAll();
    EXPECT_FALSE(session->dealing().harnessBusy());
    EXPECT_FALSE(session->dealing().harnessStartedAt());
    EXPECT_EQ(session->dealing().pending(), QList<PendingSlot> { slot });
    EXPECT_TRUE(session->isSaveWaiting());
}

TEST_F(LifecycleTest, BuildsThatDiedWithTheProgramAreMarkedStopped)
{
    Project deck = settledDeck("Garden", { "Root thought", "Orphaned", "Alive", "Written" });
    const auto running = [](const QString& body) {
        return [body](Card& c) {
            c.body = body;
            c.build = BuildRun::make(AgentKind::ClaudeCode, "/w", "go", BuildRun::Status::Running,
                test::testTime(), std::nullopt, std::nullopt, BuildAccess::Edit);
        };
    };
    deck.cards.update(cardTitled(deck, "Orphaned").id, running(QString()));
    deck.cards.update(cardTitled(deck, "Alive").id, running(QString()));
    deck.cards.update(cardTitled(deck, "Written").id, running(QStringLiteral("Half done")));
    // Only Alive is listed as running on the host, so the other two cards count as builds that
    // died with the program.
    host.running = { RunningBuild { cardTitled(deck, "Alive").id, deck.id } };
    open(deck);

    const Card orphaned = cardTitled(session->project(), "Orphaned");
    // A dead build is stamped stopped at the current time. An empty body gets the stopped sentence
    // and a written body stays. The deck is dated now, yet none of this can be undone.
    EXPECT_EQ(orphaned.build->status, BuildRun::Status::Stopped);
    EXPECT_EQ(orphaned.build->endedAt, clock.now());
    EXPECT_EQ(orphaned.body, "Stopped when Quillhaven closed.");
    EXPECT_EQ(cardTitled(session->project(), "Written").body, "Half done");
    EXPECT_EQ(cardTitled(session->project(), "Alive").build->status, BuildRun::Status::Running);
    EXPECT_EQ(session->project().updatedAt, clock.now());
    EXPECT_FALSE(session->undoStack().canUndo());
}

TEST_F(LifecycleTest, StoppingBuildsReachesEveryCardBelow)
{
    Project deck = settledDeck("Garden", { "Root thought", "First" });
    Card below = settledCard("Below", 2);
    below.parentID = cardTitled(deck, "First").id;
    deck.cards.insert(below.id, below);
    const QUuid elsewhere = QUuid::createUuid();
    // Below is a grandchild of First, so stopping First must reach it; the running entry whose id
    // is no card of the deck is left alone.
    host.running = { RunningBuild { below.id, deck.id }, RunningBuild { elsewhere, deck.id } };
    open(deck);
    session->stopBuilds({ cardTitled(deck, "First").id });
    EXPECT_EQ(host.stopped, QList<QUuid> { below.id });
}

} // namespace
} // namespace qh::sessiontest
