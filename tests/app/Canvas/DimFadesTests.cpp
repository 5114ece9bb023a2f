#include "Canvas/DimFades.h"

#include <gtest/gtest.h>

namespace qh {

namespace {

const QUuid edge = QUuid::fromString(QStringLiteral("{8c3d9d0e-0000-4000-8000-000000000001}"));
const QUuid other = QUuid::fromString(QStringLiteral("{8c3d9d0e-0000-4000-8000-000000000002}"));

} // namespace

TEST(DimFadesTests, AChangeOfDimmingEasesOutOverAQuarterSecond)
{
    struct Step {
        double at; // seconds after the change
        double lowest;
        double highest;
    };
    // Ease-out: ahead of a straight line all the way, whole at 0.25 s and after.
    const QList<Step> steps = {
        { 0, 0, 0 },
        { 0.025, 0.1, 0.3 },
        { 0.0625, 0.25, 0.6 },
        { 0.125, 0.5, 0.85 },
        { 0.2, 0.8, 1 },
        { 0.25, 1, 1 },
        { 1, 1, 1 },
    };
    for (const bool dimming : { true, false }) {
        DimFades fades;
        EXPECT_EQ(fades.level(edge, !dimming, 10), dimming ? 0 : 1);
        fades.endFrame(10);
        double last = -1;
        for (const Step& step : steps) {
            SCOPED_TRACE(testing::Message() << (dimming ? "dimming" : "lifting") << " at " << step.at);
            const double level = fades.level(edge, dimming, 10 + step.at);
            const double reached = dimming ? level : 1 - level;
            EXPECT_GE(reached, step.lowest - 1e-9);
            EXPECT_LE(reached, step.highest + 1e-9);
            EXPECT_GE(reached, last);
            last = reached;
            EXPECT_EQ(fades.endFrame(10 + step.at), step.at < DimFades::seconds);
        }
    }
}

TEST(DimFadesTests, FirstShownAtOnceTurnedBackFromWhereItStandsForgottenWhenNotDrawn)
{
    DimFades fades;
    EXPECT_EQ(fades.level(edge, true, 0), 1); // seen for the first time
    EXPECT_EQ(fades.level(other, false, 0), 0);
    EXPECT_FALSE(fades.endFrame(0));

    EXPECT_EQ(fades.level(edge, false, 1), 1);
    fades.level(other, false, 1);
    fades.endFrame(1);
    const double halfway = fades.level(edge, false, 1.1);
    fades.level(other, false, 1.1);
    fades.endFrame(1.1);
    // Dimmed again half way: the fade turns back from where the level stands.
    EXPECT_DOUBLE_EQ(fades.level(edge, true, 1.1), halfway);
    EXPECT_GT(fades.level(edge, true, 1.2), halfway);
    EXPECT_TRUE(fades.endFrame(1.2));

    // A frame that does not draw `edge` forgets it: it comes back in its state at once.
    fades.level(other, false, 2);
    EXPECT_FALSE(fades.endFrame(2));
    EXPECT_EQ(fades.level(edge, false, 2), 0);
}

} // namespace qh
