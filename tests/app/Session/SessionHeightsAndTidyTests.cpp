/*
 * Tests two pieces of background work a session does on its deck. Measuring asks host.measurer for
 * card heights in slices after the deck's first frame, commits each slice as one change, then
 * settles the layout. Tidying moves tree cards to TidyLayout's places once per turn, but not for a
 * hand-arranged deck, during a live drag or while a replay shows. The helpers build a scattered
 * deck with nothing to tidy and an untidy tree, and count spied changes by motion.
 */
#include "LayoutSessionTest.h"
#include "app/Session/SessionStage.h"

#include "Layout/TidyLayout.h"
#include "Session/SessionNavigator.h"

#include <QSignalSpy>

using namespace qh;
using namespace qh::session_test;

namespace {

using HeightsTest = LayoutSessionTest;
using TidyTest = LayoutSessionTest;

// Cards in a grid far apart, without a starting card, so no tidy moves them.
Project scattered(int count)
{
    TestDeck deck;
    for (int n = 1; n <= count; ++n)
        deck.add(n, QRectF((n % 10) * 1000, (n / 10) * 1000, 300, 200));
    return deck.project;
}

// A starting card with two children, and a grandchild, all far from their tidy places.
TestDeck untidyTree()
{
    TestDeck deck;
    deck.root(1, QRectF(0, 0, 380, 220))
        .add(2, QRectF(3000, 3000, 300, 220), 1)
        .add(3, QRectF(-3000, 3000, 300, 220), 1)
        .add(4, QRectF(5000, 5000, 300, 220), 2);
    deck.change(2, [](Card& c) { c.branch = 1; });
    // Measured, so opening this tree asks the measurer for nothing and only the tidy runs.
    deck.project = measured(deck.project);
    return deck;
}

// Counts the spied projectChanged calls whose first argument equals motion, which picks out the
// tidy's animated changes among the others.
int springs(const QSignalSpy& spy, Motion motion)
{
    int count = 0;
    for (const QList<QVariant>& call : spy)
        count += call.at(0).value<Motion>() == motion;
    return count;
}

} // namespace

TEST_F(HeightsTest, MeasuresWhatASliceHoldsInOneChangeThenSettlesOnce)
{
    // A long slice, so a loaded machine or a sanitizer can't split the hundred.
    host.measurer->slice = std::chrono::seconds(10);
    open(scattered(100));
    // The opening itself is revision 1.
    EXPECT_EQ(session->projectRevision(), 1) << "measuring starts only after the construction";
    const qint64 opened = session->projectRevision();
    turns(3);
    EXPECT_TRUE(host.measurer->asked.isEmpty()) << "measuring waits for the deck's first frame";
    ASSERT_TRUE(firstSlice());
    EXPECT_EQ(host.measurer->asked.size(), 100) << "the hundred cards fit in one slice";
    // All hundred land in one change, and the settling pass that follows finds nothing to move, so
    // it adds no revision.
    EXPECT_EQ(session->projectRevision(), opened + 1);
    turns(3);
    EXPECT_EQ(session->projectRevision(), opened + 1) << "settling moved nothing, so it assigned nothing";
    EXPECT_EQ(host.measurer->asked.first().first, cardId(1)) << "ascending serial";
    EXPECT_EQ(host.measurer->asked.last().first, cardId(100));
    // The measurer's 240 replaces the 200 that scattered gave, and metrics is stamped current.
    EXPECT_EQ(card(7).height, 240);
    EXPECT_EQ(card(7).metrics, Card::currentMetrics);
}

// A slow measurer outlasts a slice with each batch of forty: every batch is then a
// change of its own, and the next one waits for the event loop to come round and rest,
// so frames and input go on between them.
TEST_F(HeightsTest, ASlowDeckIsMeasuredASliceAtATimeWithTheEventLoopBetween)
{
    // Since a batch of forty outlasts the slice, 100 cards take three slices of 40, 40 and 20,
    // hence opened + 3 below.
    host.measurer->delay = std::chrono::microseconds(300); // 12 ms a batch
    open(scattered(100));
    const qint64 opened = session->projectRevision();
    ASSERT_TRUE(firstSlice());
    turns(3);
    EXPECT_EQ(host.measurer->asked.size(), 40) << "the next slice waits for more than queued calls";
    EXPECT_EQ(session->projectRevision(), opened + 1);
    // waitFor keeps the event loop running until the remaining slices are done.
    EXPECT_TRUE(test::waitFor([&] { return host.measurer->asked.size() == 100; }));
    EXPECT_EQ(session->projectRevision(), opened + 3) << "one change a slice, and settling moved nothing";
    EXPECT_EQ(card(100).metrics, Card::currentMetrics);
}

TEST_F(HeightsTest, SettlingAfterMeasuringPushesGrownCardsApartInOneMoreChange)
{
    TestDeck deck;
    deck.add(1, QRectF(0, 0, 300, 200)).add(2, QRectF(0, 230, 300, 200)); // 30 apart
    // The measurer answers 400 for card 1.
    host.measurer->heights.insert(cardId(1), 400);
    open(measured(deck.project));
    turns(3);
    // Swapping in a deck whose card 1 carries a stale metrics value starts no measuring, so card 1
    // keeps its height of 200.
    SessionStage::replaceDeck(*session, [&] {
        Project unmeasured = session->project();
        unmeasured.cards.update(cardId(1), [](Card& c) { c.metrics = 15; });
        return unmeasured;
    }());
    // Only a deck opened with cards to measure measures them.
    turns(3);
    EXPECT_EQ(card(1).height, 200);

    // deck.project was never measured, so opening measures its cards. Card 1 grows to 400 in one
    // change, and settling pushes card 2 down in a second change, from 230 to 400 + 22.
    open(deck.project);
    const qint64 opened = session->projectRevision();
    ASSERT_TRUE(firstSlice());
    turns(3);
    EXPECT_EQ(session->projectRevision(), opened + 2);
    EXPECT_EQ(card(1).height, 400);
    EXPECT_EQ(card(2).y, 422) << "one gap of 22 below the grown card";
}

TEST_F(HeightsTest, NothingToMeasureStartsNoTaskAndADiscardedSessionStopsMeasuring)
{
    open(measured(scattered(5)));
    turns(3);
    EXPECT_TRUE(host.measurer->asked.isEmpty());
    EXPECT_EQ(session->projectRevision(), 1);

    host.measurer->delay = std::chrono::microseconds(300);
    open(scattered(100));
    ASSERT_TRUE(firstSlice());
    // Discarding after the first slice stops the task: the 40 already measured keep their metrics
    // and card 41 gets none.
    session->discard();
    QTest::qWait(100);
    EXPECT_EQ(host.measurer->asked.size(), 40) << "measured slices stay, the rest is never measured";
    EXPECT_EQ(card(40).metrics, Card::currentMetrics);
    EXPECT_FALSE(card(41).metrics);
}

TEST_F(TidyTest, OpeningTidiesAtOnceAndManyChangesInATurnTidyOnce)
{
    TestDeck deck = untidyTree();
    // Positions are computed from the deck before opening, so they are the places the opening's
    // immediate tidy must reach.
    const QHash<QUuid, QPointF> tidy = TidyLayout::positions(deck.project, {});
    open(deck.project);
    EXPECT_EQ(card(2).frame().topLeft(), tidy.value(cardId(2))) << "not animated, during the construction";
    EXPECT_EQ(card(4).frame().topLeft(), tidy.value(cardId(4)));
    turns(2);

    QSignalSpy changes(session.get(), &ProjectSession::projectChanged);
    const Motion tidyMotion = Motion::spring(0.5, 0.86);
    // Ten changes in one turn, each adding a child of card 2 far off at (9000, 9000); none of them
    // tidies by itself.
    for (int n = 10; n < 20; ++n) {
        SessionStage::change(*session, QStringLiteral("New Card"), [&](Project& d) {
            Card card;
            card.id = cardId(n);
            card.serial = n;
            card.parentID = cardId(2);
            card.setFrame(QRectF(9000, 9000, 300, 220));
            d.cards.insert(card.id, card);
        });
    }
    EXPECT_EQ(springs(changes, tidyMotion), 0);
    turn();
    EXPECT_EQ(springs(changes, tidyMotion), 1) << "ten changes, one tidy, animated";
    const qint64 tidied = session->projectRevision();
    turns(3);
    EXPECT_EQ(session->projectRevision(), tidied) << "the tidy it queued finds the shape unchanged";
    EXPECT_EQ(session->undoStack().count(), 10) << "the tidy is no undo step";
}

TEST_F(TidyTest, MovingACardInTheTreeIsLeftAloneWhileItsShapeHolds)
{
    open(untidyTree().project);
    turns(2);
    const qint64 revision = session->projectRevision();
    // Moving card 4 500 to the right without changing any parent raises the revision only by the
    // change itself, and card 4 is not marked as placed by hand.
    SessionStage::changeWithoutUndo(
        *session, [](Project& d) { d.cards.update(cardId(4), [](Card& c) { c.x += 500; }); });
    turns(2);
    EXPECT_EQ(session->projectRevision(), revision + 1);
    EXPECT_FALSE(card(4).userPositioned);
}

TEST_F(TidyTest, AHandArrangedDeckIsNotTidiedUntilTidyUp)
{
    open(untidyTree().project);
    turns(2);
    // A drag of card 3 that is then ended marks it user positioned, and a later height change on
    // card 2 leaves card 3 where it was put.
    session->navigator().dragChanged(cardId(3), QSizeF(-400, 0), false);
    session->navigator().dragEnded(cardId(3));
    turns(2);
    EXPECT_TRUE(card(3).userPositioned);
    const QPointF placed = card(3).frame().topLeft();
    SessionStage::change(*session, QStringLiteral("Edit Card"),
        [](Project& d) { d.cards.update(cardId(2), [](Card& c) { c.height = 500; }); });
    turns(2);
    EXPECT_EQ(card(3).frame().topLeft(), placed);

    // tidyUp is one undo step named Tidy Up and clears userPositioned; the next change is then
    // tidied automatically again.
    session->tidyUp();
    EXPECT_EQ(session->undoStack().undoText(), QStringLiteral("Tidy Up"));
    EXPECT_FALSE(card(3).userPositioned);
    turns(2);
    SessionStage::change(*session, QStringLiteral("Edit Card"),
        [](Project& d) { d.cards.update(cardId(2), [](Card& c) { c.height = 300; }); });
    turns(2);
    const QHash<QUuid, QPointF> tidy = TidyLayout::positions(session->project(), {});
    EXPECT_EQ(card(4).frame().topLeft(), tidy.value(cardId(4))) << "automatic tidying resumed";
}

TEST_F(TidyTest, NoTidyWhileDraggingOrReplaying)
{
    open(untidyTree().project);
    turns(2);
    const QPointF tidied = card(3).frame().topLeft();
    // Hangs card 3 under another parent without an undo step and lets two turns pass, which would
    // otherwise bring a tidy.
    const auto hangUnder = [&](int parent) {
        SessionStage::changeWithoutUndo(*session,
            [&](Project& d) { d.cards.update(cardId(3), [&](Card& c) { c.parentID = cardId(parent); }); });
        turns(2);
    };
    // A live drag offset holds tidying off, and clearing the offsets ends the drag. An empty set
    // of visible cards still counts as a replay, and only nullopt ends it.
    session->navigator().dragChanged(cardId(1), QSizeF(10, 10), false);
    hangUnder(2);
    EXPECT_EQ(card(3).frame().topLeft(), tidied);
    SessionStage::view(*session).setDragOffsets({});
    SessionStage::replay(*session).setVisible(QSet<QUuid> {});
    hangUnder(4);
    EXPECT_EQ(card(3).frame().topLeft(), tidied);
    SessionStage::replay(*session).setVisible(std::nullopt);
    hangUnder(2);
    EXPECT_EQ(card(3).frame().topLeft(), TidyLayout::positions(session->project(), {}).value(cardId(3)))
        << "the next change after the replay tidies";
    EXPECT_NE(card(3).frame().topLeft(), tidied);
}

TEST_F(TidyTest, PendingSlotsAreLaidOutWithTheTree)
{
    open(untidyTree().project);
    turns(2);
    // The slot hangs under card 4 far off; after one turn the tidy has moved it and kept its size.
    PendingSlot slot;
    slot.id = QUuid::createUuid();
    slot.parentID = cardId(4);
    slot.rect = QRectF(-9000, -9000, 300, 236);
    SessionStage::dealing(*session).setPending({ slot });
    turn();
    const QRectF placed = session->dealing().pending().first().rect;
    EXPECT_NE(placed.topLeft(), QPointF(-9000, -9000));
    EXPECT_EQ(placed.size(), QSizeF(300, 236));
}
