/*
 * Tests the canvas's zoom bands: at which scales the overview shows and what detail cards get. It
 * also covers how the cull rectangle grows and snaps to cells, how card height is capped below
 * full detail, and the draw-order rank of cards.
 */
#include "Canvas/CanvasBands.h"
#include "Canvas/DrawOrder.h"

#include <gtest/gtest.h>

#include <limits>

namespace qh {

TEST(CanvasBandsTests, ScalesFallIntoTheirBands)
{
    struct Case {
        double scale;
        bool overview;
        LOD detail;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The edges of the bands: the overview shows below 0.2, Title runs to 0.4, Summary to 0.7, and
    // Full from 0.7 upwards.
    for (const Case& c : { Case { 0.19999, true, LOD::Title }, Case { 0.2, false, LOD::Title },
             Case { 0.39, false, LOD::Title }, Case { 0.4, false, LOD::Summary },
             Case { 0.69, false, LOD::Summary }, Case { 0.7, false, LOD::Full },
             Case { 2.5, false, LOD::Full } }) {
        SCOPED_TRACE(c.scale);
        EXPECT_EQ(CanvasBands::showsOverview(c.scale), c.overview);
        EXPECT_EQ(CanvasBands::detail(c.scale), c.detail);
    }
    // NaN falls into both the overview and Full detail.
    EXPECT_TRUE(CanvasBands::showsOverview(nan));
    EXPECT_EQ(CanvasBands::detail(nan), LOD::Full);
}

TEST(CanvasBandsTests, CullGrowsAndSnapsToCells)
{
    // Every expected edge here is a multiple of 600, and the grown rectangle contains the visible
    // one.
    EXPECT_EQ(CanvasBands::cull(QRectF(0, 0, 1000, 800)), QRectF(-600, -600, 2400, 1800));
    // Small moves inside the same cells keep the rectangle.
    EXPECT_EQ(CanvasBands::cull(QRectF(20, -10, 1000, 800)), QRectF(-600, -600, 2400, 1800));
    EXPECT_EQ(CanvasBands::cull(QRectF(-1250, 90, 500, 400)), QRectF(-1800, -600, 1200, 1800));
}

TEST(CanvasBandsTests, HeightIsCappedBelowFullDetail)
{
    const QRectF tall(10, 20, 300, 600);
    // Below Full, the height is cut to 320 and the top-left is kept; a card already shorter is
    // left as it is.
    EXPECT_EQ(CanvasBands::capped(tall, LOD::Title), QRectF(10, 20, 300, 320));
    EXPECT_EQ(CanvasBands::capped(tall, LOD::Summary), QRectF(10, 20, 300, 320));
    EXPECT_EQ(CanvasBands::capped(tall, LOD::Full), tall);
    EXPECT_EQ(CanvasBands::capped(QRectF(0, 0, 300, 200), LOD::Title), QRectF(0, 0, 300, 200));
}

TEST(CanvasBandsTests, DrawOrderRanks)
{
    struct Case {
        bool focused, dragged, selected;
        int rank;
    };
    // Dragged outranks focused, which outranks selected. A card both focused and dragged ranks as
    // focused, 2.
    for (const Case& c : { Case { false, false, false, 0 }, Case { false, false, true, 1 },
             Case { true, false, true, 2 }, Case { false, true, true, 3 }, Case { false, true, false, 3 },
             // A focused card dragged along with others stays under them.
             Case { true, true, true, 2 } }) {
        EXPECT_EQ(DrawOrder::cardRank(c.focused, c.dragged, c.selected), c.rank)
            << c.focused << c.dragged << c.selected;
    }
    // The root editor draws above even a dragged card.
    EXPECT_GT(DrawOrder::rootEditor, DrawOrder::dragged);
}

} // namespace qh
