/*
 * Replays how a deck came to be, card by card, on the fake clock, and checks the order, the timing
 * and what a stopped replay leaves behind. ReplayTest opens a starting card with one child dealt
 * through its second door and linked from it, and each test starts the replay through the
 * session's replayer. By the timings checked here, the replay waits 900 ms and then focuses the
 * parent's door. It shows the child 380 ms later with a fresh entrance and gives each card 750 ms.
 * Its closing notice comes 500 ms after the last card. Stopping through the notice's action must
 * end all of it at once.
 */
#include "LayoutSessionTest.h"
#include "Session/SessionEdits.h"
#include "Session/SessionReplay.h"
#include "app/Session/SessionStage.h"

#include <QSignalSpy>

using namespace std::chrono_literals;

namespace qh::session_test {
namespace {

// The starting card 0 with card 1 dealt through its second door and linked from 0.
class ReplayTest : public LayoutSessionTest {
protected:
    void SetUp() override
    {
        TestDeck deck;
        // Card 0 gets two doors and card 1 enters through the second, index 1, which is the door
        // cursor the replay shows.
        deck.root(0, { 0, 0, 380, 200 }).doors(0, 2).add(1, { 0, 400, 300, 200 }, 0);
        deck.change(1, [](Card& c) {
            c.viaDoorID = doorId(0, 1);
            c.userPositioned = true;
        });
        // The link from 0 to 1 is marked fresh when card 1 appears in the replay.
        link = Link { QUuid::createUuid(), cardId(0), cardId(1), {} };
        deck.project.links = { link };
        open(measured(deck.project));
        // The camera values the tests expect are taken with this viewport.
        SessionStage::view(*session).setViewport({ 1280, 820 });
    }

    // Collects the text of every notice shown while the clock advances. The disconnect removes
    // every connection to the session's noticeChanged, not only the one made here.
    QList<QString> noticesDuring(std::chrono::milliseconds time)
    {
        QList<QString> texts;
        QObject::connect(session.get(), &ProjectSession::noticeChanged, session.get(), [&] {
            if (session->notice())
                texts.append(session->notice()->text);
        });
        clock.advance(time);
        QObject::disconnect(session.get(), &ProjectSession::noticeChanged, nullptr, nullptr);
        return texts;
    }

    Link link;
};

TEST_F(ReplayTest, ADeckOfTheStartingCardAloneHasNothingToReplay)
{
    // Without the child only the starting card is left, so the replay shows nothing and posts no
    // notice. The notice is cleared first so that anything the deletion posted does not count.
    session->edits().deleteCards({ cardId(1) });
    session->setNotice(std::nullopt);
    session->replayer().startReplay();
    EXPECT_FALSE(session->replay().visible());
    EXPECT_FALSE(session->notice());
}

TEST_F(ReplayTest, TheChildAppearsThroughItsParentsDoorAndTheTableIsShownAgain)
{
    Draft draft { QUuid::createUuid(), std::nullopt, QRectF(2000, 0, 300, 150), "Open draft", {} };
    SessionStage::panels(*session).setDraft(draft);
    SessionStage::view(*session).setSelection({ cardId(1) });
    // Starting commits the open draft, clears the selection and shows only the starting card.
    session->replayer().startReplay();
    EXPECT_TRUE(session->project().cards.contains(draft.id)) << "the open draft is committed first";
    EXPECT_TRUE(session->view().selection().isEmpty());
    EXPECT_EQ(session->replay().visible(), QSet<QUuid> { cardId(0) });
    EXPECT_EQ(session->view().camera(), (Camera { 190, 180, 1 }));
    ASSERT_TRUE(session->notice());
    EXPECT_EQ(session->notice()->text, "Replaying how you got here");
    EXPECT_EQ(session->notice()->actionTitle, "Stop");

    // Focus lands on the starting card after exactly 900 ms, with the cursor on the door that card
    // 1 came through.
    clock.advance(899ms);
    EXPECT_EQ(session->view().focusID(), std::nullopt);
    clock.advance(1ms);
    EXPECT_EQ(session->view().focusID(), cardId(0));
    EXPECT_EQ(session->view().doorCursor(), 1);
    EXPECT_LE(session->view().camera().scale, 1);
    EXPECT_EQ(session->replay().visible(), QSet<QUuid> { cardId(0) });

    clock.advance(380ms);
    EXPECT_EQ(session->replay().visible(), (QSet<QUuid> { cardId(0), cardId(1) }));
    EXPECT_EQ(session->view().focusID(), cardId(1));
    EXPECT_EQ(session->view().doorCursor(), std::nullopt);
    ASSERT_TRUE(session->dealing().fresh().contains(cardId(1)));
    EXPECT_EQ(session->dealing().fresh().value(cardId(1)),
        (CardEntrance { card(0).center(), 0, false, false, std::nullopt, 0 }));
    EXPECT_EQ(session->dealing().freshLinks(), QSet<QUuid> { link.id });

    // After card 1's 750 ms its fresh mark is gone, and the card made from the draft, which has no
    // door, is focused straight away.
    clock.advance(750ms);
    EXPECT_FALSE(session->dealing().fresh().contains(cardId(1)));
    EXPECT_EQ(session->view().focusID(), draft.id) << "the card made from the draft is next, without a door";
    // The draft card's 750 ms plus the 500 ms close bring the closing notice, after which every
    // card is shown and focus is cleared.
    EXPECT_EQ(noticesDuring(750ms + 500ms), QList<QString> { "That's how you got here." });
    EXPECT_FALSE(session->replay().visible());
    EXPECT_EQ(session->view().focusID(), std::nullopt);
}

TEST_F(ReplayTest, AReplayStoppedInAnyPauseShowsFocusesMarksAndClosesNothingMore)
{
    struct Case {
        const char* pause;
        std::chrono::milliseconds at;
        QSet<QUuid> links;
    };
    // Each time falls in a different pause: before the first focus, between door and card, inside
    // card 1's shot, and in the closing 500 ms. Only once card 1 has appeared is the link already
    // fresh.
    const Case cases[] = {
        { "the first pause", 500ms, {} },
        { "a door pause", 900ms + 200ms, {} },
        { "a card's own pause", 900ms + 380ms + 300ms, { link.id } },
        { "the closing pause", 900ms + 380ms + 750ms + 200ms, { link.id } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pause);
        // Links marked by an earlier case are cleared, so each case shows only its own.
        SessionStage::dealing(*session).setFreshLinks({});
        session->replayer().startReplay();
        clock.advance(c.at);
        const Camera camera = session->view().camera();
        ASSERT_TRUE(session->notice());
        session->notice()->action(); // "Stop"
        EXPECT_FALSE(session->replay().visible()) << "every card shown again";
        EXPECT_EQ(session->view().focusID(), std::nullopt);
        EXPECT_EQ(session->view().doorCursor(), std::nullopt);
        EXPECT_TRUE(session->dealing().fresh().isEmpty());
        // Stopping leaves the camera where it stood.
        EXPECT_EQ(session->view().camera(), camera);
        QSignalSpy focus(&session->view(), &SessionViewState::focusIDChanged);
        QSignalSpy shown(&session->replay(), &ReplayState::visibleChanged);
        QSignalSpy moved(&session->view(), &SessionViewState::cameraChanged);
        EXPECT_TRUE(noticesDuring(10s).isEmpty());
        EXPECT_EQ(focus.count() + shown.count() + moved.count(), 0);
        EXPECT_EQ(session->dealing().freshLinks(), c.links);
        // No timer is left behind, which is why nothing more happens over ten seconds.
        EXPECT_EQ(clock.pendingCount(), 0);
    }
    session->replayer().startReplay();
    EXPECT_EQ(noticesDuring(10s), QList<QString> { "That's how you got here." })
        << "a new replay runs in full";
}

TEST_F(ReplayTest, StartingAgainRestartsFromTheStartingCard)
{
    session->replayer().startReplay();
    clock.advance(900ms + 380ms + 100ms);
    // A second start mid-replay goes back to the starting card alone and reaches the door again
    // 900 ms later.
    session->replayer().startReplay();
    EXPECT_EQ(session->replay().visible(), QSet<QUuid> { cardId(0) });
    EXPECT_TRUE(session->dealing().fresh().isEmpty());
    clock.advance(900ms);
    EXPECT_EQ(session->view().doorCursor(), 1);
}

TEST_F(ReplayTest, AHandArrivesUnderOneShotAndABridgeLingers)
{
    const QDateTime now = clock.now();
    SessionStage::rewriteDeck(*session, [&](Project& deck) {
        // Cards 2 to 4 are copies of card 1 with no door, set in a row below it and created 100 ms
        // apart in that order; card 4 is a bridge.
        for (int n = 2; n <= 4; ++n) {
            Card c = *deck.cards.find(cardId(1));
            c.id = cardId(n);
            c.serial = n;
            c.viaDoorID.reset();
            c.x = 350.0 * (n - 2);
            c.y = 800;
            c.createdAt = now.addMSecs(n * 100);
            deck.cards.insert(c.id, c);
        }
        deck.cards.update(cardId(4), [](Card& c) { c.origin = CardOrigin::Bridge; });
        deck.cards.update(cardId(1), [](Card& c) { c.origin = CardOrigin::User; });
    });
    session->replayer().startReplay();
    clock.advance(900ms + 380ms + 750ms); // card 1, its own shot
    QSignalSpy moved(&session->view(), &SessionViewState::cameraChanged);
    // Cards 2 and 3 are framed by one camera move and the bridge gets its own, so the camera
    // changes just once over these 1500 ms.
    clock.advance(750ms * 2); // cards 2 and 3 share one shot; the bridge gets its own
    EXPECT_EQ(moved.count(), 1) << "the camera holds still between 2 and 3";
    EXPECT_EQ(session->view().focusID(), cardId(4));
    EXPECT_TRUE(session->dealing().fresh().value(cardId(4)).bridge);
    // The bridge keeps its fresh mark for 1500 ms from its focus, where card 1's lasted 750 ms.
    clock.advance(1499ms);
    EXPECT_TRUE(session->dealing().fresh().contains(cardId(4)));
    clock.advance(1ms);
    EXPECT_FALSE(session->dealing().fresh().contains(cardId(4)));
}

} // namespace
} // namespace qh::session_test
