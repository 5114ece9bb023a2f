/*
 * Tests ReplayPlan::make, which turns a deck into the order its cards appear in and a list of
 * steps. Each step gives a frame, or a frame held for repeat more frames, with the number of cards
 * shown, the entering card and its progress, and a camera rectangle. placedCard builds 300 × 200
 * cards at given points, and orderOf reduces a plan to card serials. The tests check frame counts,
 * easing and camera motion for a second card, the order with a folded branch, and the empty plan
 * for a deck without a starting card.
 */
#include "DeckExport/ReplayPlan.h"

#include "core/TestDecks.h"

#include <gtest/gtest.h>

namespace qh {
namespace {

Card placedCard(qint64 n, std::optional<qint64> parent, double x, double y)
{
    Card card = test::cardAt(n, parent);
    card.x = x;
    card.y = y;
    card.width = 300;
    card.height = 200;
    if (!parent)
        card.origin = CardOrigin::Root;
    return card;
}

QList<qint64> orderOf(const ReplayPlan& plan)
{
    QList<qint64> serials;
    for (const Card& card : plan.order)
        serials.append(card.serial);
    return serials;
}

TEST(ReplayPlan, CountsTwentyFourFramesACardAndThirtyThreeMore)
{
    const struct {
        int cards;
        qint64 frames;
    } cases[] = { { 1, 57 }, { 2, 81 }, { 10, 273 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cards);
        Project deck = test::deckOf({ placedCard(1, std::nullopt, 0, 0) });
        for (int i = 2; i <= c.cards; ++i)
            deck.cards.insert(test::testId(i), placedCard(i, 1, 400.0 * i, 0));
        const ReplayPlan plan = ReplayPlan::make(deck);
        EXPECT_EQ(plan.frameCount(), c.frames);
        EXPECT_EQ(plan.order.size(), c.cards);
    }
}

TEST(ReplayPlan, TheSecondCardEntersEasedWhileTheCameraGlidesToBothCards)
{
    const Project deck = test::deckOf({ placedCard(1, std::nullopt, 0, 0), placedCard(2, 1, 1000, 500) });
    const ReplayPlan plan = ReplayPlan::make(deck);
    // The root's 300 × 200 rectangle grown by 90 on each side gives 480 × 380; the union of both
    // cards, 1300 × 700, grown the same way gives 1480 × 880.
    const QRectF rootCamera(-90, -90, 480, 380);
    const QRectF bothCamera(-90, -90, 1480, 880);
    ASSERT_EQ(plan.steps.size(), 13); // root, its rest, ten entrance frames, the last rest

    const ReplayPlan::Step& root = plan.steps.at(0);
    EXPECT_TRUE(root.entering);
    EXPECT_EQ(root.shown, 0);
    EXPECT_EQ(root.progress, 1);
    EXPECT_EQ(root.camera, rootCamera);
    // The held frames add up to the two-card count: 1 + 14 + 10 + 56 = 81.
    EXPECT_EQ(plan.steps.at(1).repeat, 14);
    EXPECT_FALSE(plan.steps.at(1).entering);
    EXPECT_EQ(plan.steps.at(1).shown, 1);

    // Cubic ease-in-out of t = (f + 1) / 10: 4t³ up to the middle, mirrored after, so f = 1 gives
    // 4 × 0.2³ = 0.032.
    const double eased[] = { 0.004, 0.032, 0.108, 0.256, 0.5, 0.744, 0.892, 0.968, 0.996, 1 };
    for (int f = 0; f < 10; ++f) {
        SCOPED_TRACE(f);
        const ReplayPlan::Step& step = plan.steps.at(2 + f);
        EXPECT_TRUE(step.entering);
        EXPECT_EQ(step.card, 1);
        EXPECT_EQ(step.shown, 1);
        EXPECT_NEAR(step.progress, eased[f], 1e-12);
        const double t = step.progress;
        // The camera's size moves linearly with the eased progress, not with the frame index.
        EXPECT_NEAR(
            step.camera.width(), rootCamera.width() + (bothCamera.width() - rootCamera.width()) * t, 1e-9);
        EXPECT_NEAR(step.camera.height(),
            rootCamera.height() + (bothCamera.height() - rootCamera.height()) * t, 1e-9);
    }
    EXPECT_EQ(plan.steps.at(11).camera, bothCamera);
    EXPECT_EQ(plan.steps.at(12).repeat, 56);
    EXPECT_EQ(plan.steps.at(12).shown, 2);
    EXPECT_EQ(plan.steps.at(12).camera, bothCamera);
}

TEST(ReplayPlan, TheStartingCardComesFirstAndFoldedCardsStayOut)
{
    Card root = placedCard(5, std::nullopt, 0, 0);
    Card early = placedCard(1, 5, 400, 0);
    Card folded = placedCard(2, 5, 800, 0);
    folded.collapsed = true;
    Card hidden = placedCard(3, 2, 5000, 5000); // under the folded card, far away
    Card later = placedCard(4, 5, 0, 400);
    const ReplayPlan plan = ReplayPlan::make(test::deckOf({ root, early, folded, hidden, later }));
    // The root comes first whatever its serial; the folded card 2 still appears, but card 3
    // beneath it does not.
    EXPECT_EQ(orderOf(plan), (QList<qint64> { 5, 1, 2, 4 }));
    for (const ReplayPlan::Step& step : plan.steps)
        EXPECT_LT(step.camera.right(), 1500) << "the hidden card never reaches the camera";
}

TEST(ReplayPlan, ADeckWithoutAStartingCardHasNoFrames)
{
    Card loose = placedCard(1, std::nullopt, 0, 0);
    // Without a Root origin no card can start the replay, so the plan has no steps.
    loose.origin = CardOrigin::Ai;
    const ReplayPlan plan = ReplayPlan::make(test::deckOf({ loose }));
    EXPECT_TRUE(plan.isEmpty());
    EXPECT_EQ(plan.frameCount(), 0);
}

} // namespace
} // namespace qh
