#include "DealingTestSupport.h"
#include "app/Session/SessionStage.h"

#include "Session/CameraMath.h"
#include "Session/SessionNavigator.h"

namespace qh::sessiontest {
namespace {

// What the model deals is meant to be read: it lands in the band the chrome leaves clear,
// above the dock, the strip and the path trail at the bottom and below the top bar.
class DealtInViewTest : public DealingTest {
protected:
    static constexpr double dockReach = 170; // the band at the bottom, trail and all

    ProjectSession& openWithDock()
    {
        ProjectSession& opened = openEmpty();
        opened.navigator().reserveBottom(dockReach);
        return opened;
    }

    // The part of the view the chrome leaves clear, in world points.
    QRectF clearBand() const
    {
        const QSizeF view = session->view().viewport();
        const QPointF topLeft
            = session->navigator().worldPoint(QPointF(CameraMath::bandSide, CameraMath::bandTop));
        const QPointF bottomRight = session->navigator().worldPoint(
            QPointF(view.width() - CameraMath::bandSide, view.height() - dockReach));
        return QRectF(topLeft, bottomRight).adjusted(-0.5, -0.5, 0.5, 0.5);
    }
};

TEST_F(DealtInViewTest, AnOpeningHandLandsAboveTheDockAndItsSlotsBelowTheTopBar)
{
    openWithDock();
    dealHand();
    const QList<Card> dealt = hand();
    ASSERT_EQ(dealt.size(), 3);
    for (const Card& card : dealt)
        EXPECT_TRUE(clearBand().contains(card.frame())) << card.title.toStdString();

    // Dealt again while the person looks a little lower down: the failed hand's card,
    // which explains the failure, is not left under the top bar.
    const Card root = *session->project().root();
    SessionStage::view(*session).setCamera(Camera { root.center().x(), root.y + 380, 1 });
    script({ AIError::server(QStringLiteral("down")) });
    session->dealOpening();
    answer();
    const auto failed = std::find_if(session->dealing().pending().begin(), session->dealing().pending().end(),
        [](const PendingSlot& slot) { return slot.error && slot.showsError; });
    ASSERT_NE(failed, session->dealing().pending().end());
    EXPECT_TRUE(clearBand().contains(failed->rect));
}

TEST_F(DealtInViewTest, AWalkedDoorsAnswerLandsInViewWhileThePersonStillLooksAtItsCard)
{
    openWithDock();
    dealHand();
    const Card parent = hand()[0];
    session->choose(parent.doors[0].id, parent.id, false, false);
    const QUuid slot = session->dealing().pending().first().id;
    // The door's card at the edge of the view its answer is placed beyond: 60 points in.
    const QSizeF view = session->view().viewport();
    const bool beyondLeft = slotOf(slot)->rect.center().x() < parent.center().x();
    const double centerX
        = beyondLeft ? parent.x - 60 + view.width() / 2 : parent.x + parent.width + 60 - view.width() / 2;
    SessionStage::view(*session).setCamera(Camera { centerX, parent.center().y(), 1 });
    ASSERT_FALSE(clearBand().contains(slotOf(slot)->rect)) << "the slot lies out of sight";
    answer();
    ASSERT_TRUE(session->project().cards.contains(slot));
    EXPECT_EQ(session->view().focusID(), slot);
    EXPECT_TRUE(clearBand().contains(session->project().cards.find(slot)->frame()));
    EXPECT_FALSE(session->notice() && session->notice()->text.startsWith(u"New card ready"))
        << "a card in view needs no notice";
}

} // namespace
} // namespace qh::sessiontest
