/*
 * Drives SessionNavigator's camera moves through the LayoutSessionTest fixture. It checks which
 * motion each move carries, when a move schedules a save, how fitAll and reveal place the camera,
 * and when the composer shows. twoCards gives a starting card and one child, already measured so
 * that opening starts no measuring.
 */
#include "LayoutSessionTest.h"
#include "app/Session/SessionStage.h"

#include "Session/CameraMath.h"
#include "Session/SessionEdits.h"
#include "Session/SessionNavigator.h"

#include <QSignalSpy>

using namespace qh;
using namespace qh::session_test;
using namespace std::chrono_literals;

namespace {

using CameraTest = LayoutSessionTest;

Project twoCards()
{
    TestDeck deck;
    deck.root(1, QRectF(0, 0, 380, 220)).add(2, QRectF(600, 0, 300, 220), 1);
    deck.change(2, [](Card& c) { c.branch = 1; });
    return measured(deck.project);
}

} // namespace

TEST_F(CameraTest, CameraMovesAreAnimatedUnlessReduceMotionIsOn)
{
    open(twoCards());
    QSignalSpy moves(&session->view(), &SessionViewState::cameraChanged);
    // One zoom step in goes from 1.0 to 1.25, animated with the navigator's spring; one step out,
    // further down, goes from 1.0 to 0.85.
    session->navigator().zoomStep(true);
    EXPECT_EQ(session->view().camera().scale, 1.25);
    ASSERT_EQ(moves.count(), 1);
    EXPECT_EQ(moves.takeFirst().at(0).value<Motion>(), Motion::spring(0.55, 0.9));

    // With reduce motion on, the next move arrives with Motion::none.
    host.reduceMotionOn = true;
    session->navigator().zoomToActual();
    EXPECT_EQ(session->view().camera().scale, 1.0);
    ASSERT_EQ(moves.count(), 1);
    EXPECT_EQ(moves.takeFirst().at(0).value<Motion>(), Motion::none());

    // A factor of 10 from 1.0 ends at 2.5, and the zoom and the pan each emit one cameraChanged.
    session->navigator().zoom(10, QPointF(100, 100));
    session->navigator().pan(QSizeF(25, 0));
    EXPECT_EQ(session->view().camera().scale, 2.5);
    EXPECT_EQ(moves.count(), 2);
    EXPECT_EQ(moves.at(0).at(0).value<Motion>(), Motion::none()) << "gestures follow the pointer";
}

TEST_F(CameraTest, ASettledCameraMoveSchedulesASaveOnlyForADeckWithCards)
{
    open(twoCards());
    // Letting the save delay pass first means isSaveWaiting below reflects only the moves that
    // follow.
    clock.advance(ProjectSession::saveDelay);
    ASSERT_FALSE(session->isSaveWaiting());
    session->navigator().pan(QSizeF(40, 0));
    EXPECT_FALSE(session->isSaveWaiting()) << "a gesture saves only when it ends";
    session->navigator().cameraSettled();
    EXPECT_TRUE(session->isSaveWaiting());

    // An empty deck still zooms but never schedules a save.
    open(Project {});
    clock.advance(ProjectSession::saveDelay);
    session->navigator().zoomStep(false);
    EXPECT_EQ(session->view().camera().scale, 0.85);
    EXPECT_FALSE(session->isSaveWaiting());
}

TEST_F(CameraTest, FitAllTakesCardsAndSlotsOrLeavesAnEmptyDeckAlone)
{
    open(Project {});
    const Camera before = session->view().camera();
    // An empty deck has no bounds to fit, so the camera is left as it was.
    session->navigator().fitAll();
    EXPECT_EQ(session->view().camera(), before);

    open(twoCards());
    // Two turns let the opening's work settle before the deck's bounds are read.
    turns(2);
    const QRectF deck = *session->project().bounds();
    session->navigator().fitAll();
    EXPECT_EQ(session->view().camera(),
        *CameraMath::fitting(deck.adjusted(-40, -40, 40, 40), session->view().viewport(), 1.0));

    PendingSlot slot;
    slot.id = QUuid::createUuid();
    slot.parentID = QUuid::createUuid(); // no card: the tidy leaves it where it is
    slot.rect = QRectF(-4000, 2000, 300, 236);
    SessionStage::dealing(*session).setPending({ slot });
    turn();
    session->navigator().fitAll();
    // The slot's left edge is -4000 and its bottom 2000 + 236 = 2236, so a visible rectangle
    // reaching past both shows that fitAll counts pending slots.
    EXPECT_LT(session->navigator().visibleWorldRect().left(), -4000);
    EXPECT_GT(session->navigator().visibleWorldRect().bottom(), 2236);
}

TEST_F(CameraTest, RevealCentresWhenZoomedFarOutAndOtherwiseScrollsTheCardIntoTheBand)
{
    open(twoCards());
    turns(2);
    const QRectF frame = card(2).frame();

    // At scale 0.3 reveal centres the card at scale 1.0; at 0.8 it only scrolls the frame, padded
    // by 30, into view and keeps the scale. Passing true also selects and focuses the card.
    SessionStage::view(*session).setCamera(Camera { -5000, -5000, 0.3 });
    session->navigator().reveal(cardId(2), true);
    EXPECT_EQ(session->view().camera(), (Camera { frame.center().x(), frame.center().y(), 1.0 }));
    EXPECT_EQ(session->view().selection(), QSet<QUuid> { cardId(2) });
    EXPECT_EQ(session->view().focusID(), cardId(2));

    SessionStage::view(*session).setCamera(Camera { -5000, -5000, 0.8 });
    session->navigator().reveal(cardId(2), true);
    const Camera expected = *CameraMath::showing(
        frame.adjusted(-30, -30, 30, 30), Camera { -5000, -5000, 0.8 }, session->view().viewport());
    EXPECT_EQ(session->view().camera(), expected);
    EXPECT_EQ(session->view().camera().scale, 0.8);

    // Letting the save delay pass first shows that a reveal which moves nothing also schedules no
    // save.
    clock.advance(ProjectSession::saveDelay);
    session->navigator().reveal(cardId(2), false);
    EXPECT_EQ(session->view().camera(), expected) << "already in view: nothing moves";
    EXPECT_FALSE(session->isSaveWaiting());

    session->navigator().reveal(cardId(9), true);
    EXPECT_EQ(session->view().focusID(), cardId(2)) << "a card not in the deck is not revealed";
}

TEST_F(CameraTest, ComposerShowsWhileThereIsNoStartingCard)
{
    open(Project {});
    EXPECT_TRUE(session->composerVisible());
    open(twoCards());
    EXPECT_FALSE(session->composerVisible());
    // The answer is kept per revision of the deck: a change that takes the starting card
    // away is seen at once.
    const QList<QUuid> ids = session->project().cards.keys();
    session->edits().deleteCards(QSet<QUuid>(ids.begin(), ids.end()));
    EXPECT_TRUE(session->composerVisible());
}
