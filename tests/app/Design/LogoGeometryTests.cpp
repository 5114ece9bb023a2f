/*
 * Checks the logo's geometry by its numbers: the door, knob and sill measured in the front card's
 * own frame, the arched top of the door, how cards sit in a rectangle that is not square, and the
 * app icon's metrics at two sizes. inCardFrame undoes LogoGeometry::frontCardFrame, so the door's
 * box can be read without the card's placement or turn. Squares of side 100 make each measure read
 * as hundredths of the side.
 */
#include "Design/Brand/AppIconArtwork.h"
#include "Design/Brand/LogoGeometry.h"
#include "Design/Brand/LogoMark.h"

#include <QTransform>

#include <gtest/gtest.h>

namespace qh {
namespace {

// A path of the front card brought back into the card's own frame: origin at the card's
// centre, unrotated.
QRectF inCardFrame(const QPainterPath& path, const QRectF& rect)
{
    // The inverted frame maps the painted path back into card coordinates, and the bounding rect
    // is taken there. The result is the unrotated box, not the larger box of a turned shape.
    return LogoGeometry::frontCardFrame(rect).inverted().map(path).boundingRect();
}

TEST(LogoGeometry, DoorKnobAndSillHaveTheirMeasures)
{
    const QRectF square(0, 0, 100, 100); // s = 100, so measures read as hundredths
    const QRectF door = inCardFrame(LogoGeometry::door(square), square);
    EXPECT_NEAR(door.width(), 19.32, 1e-9);
    EXPECT_NEAR(door.height(), 32.24, 1e-9);
    // In the card frame y grows downward from the centre. The door's bottom is therefore 22.94
    // below the centre, and its top is at 22.94 − 32.24 = −9.30.
    EXPECT_NEAR(door.bottom(), 22.94, 1e-9);
    EXPECT_NEAR(door.center().x(), 0, 1e-9);

    const QRectF knob = inCardFrame(LogoGeometry::knob(square), square);
    EXPECT_NEAR(knob.width(), 2 * 1.288, 1e-9);
    // The knob sits 0.3 of the door's width right of centre, which is 5.796 here. It sits 0.42 of
    // the door's height above the bottom: 22.94 − 13.5408 = 9.3992.
    EXPECT_NEAR(knob.center().x(), 0.3 * 19.32, 1e-9);
    EXPECT_NEAR(knob.center().y(), 22.94 - 0.42 * 32.24, 1e-9);

    const QRectF sill = inCardFrame(LogoGeometry::sill(square), square);
    EXPECT_NEAR(sill.width(), 26.68, 1e-9);
    // The sill has no height: it is a horizontal line at the door's bottom, 7.36 wider than the
    // door.
    EXPECT_NEAR(sill.height(), 0, 1e-9);
    EXPECT_NEAR(sill.top(), 22.94, 1e-9);
}

TEST(LogoGeometry, DoorTopIsAnArchOverTheDoor)
{
    const QRectF square(0, 0, 100, 100);
    const QTransform frame = LogoGeometry::frontCardFrame(square);
    const QPainterPath door = LogoGeometry::door(square);
    // The door's top is at −9.30 and its half width is 9.66. Points 9 either side, one point down,
    // lie inside the door's box but outside its curve, while the same x at y 20 is inside.
    const double top = 22.94 - 32.24;
    EXPECT_TRUE(door.contains(frame.map(QPointF(0, top + 0.5))));
    // The upper corners of the door's box lie outside the round top.
    EXPECT_FALSE(door.contains(frame.map(QPointF(-9, top + 1))));
    EXPECT_FALSE(door.contains(frame.map(QPointF(9, top + 1))));
    EXPECT_TRUE(door.contains(frame.map(QPointF(-9, 20))));
}

TEST(LogoGeometry, CardsLieInTheCentredSquareAndFanOutWithTurn)
{
    // A 200×100 rect gives the same card as the centred 100×100 square at x 50. Within that
    // square, the card's box is centred at 0.445 and 0.53 of the side.
    const QPainterPath wide = LogoGeometry::card(LogoGeometry::frontCard, QRectF(0, 0, 200, 100));
    EXPECT_EQ(wide, LogoGeometry::card(LogoGeometry::frontCard, QRectF(50, 0, 100, 100)));
    EXPECT_NEAR(wide.boundingRect().center().x(), 50 + 44.5, 1e-9);
    EXPECT_NEAR(wide.boundingRect().center().y(), 53, 1e-9);

    const QRectF square(0, 0, 100, 100);
    // backCard(0) equals frontCard, and backCard(1) equals iconBackCard.
    EXPECT_EQ(LogoGeometry::card(LogoGeometry::backCard(0), square),
        LogoGeometry::card(LogoGeometry::frontCard, square));
    EXPECT_EQ(LogoGeometry::card(LogoGeometry::backCard(1), square),
        LogoGeometry::card(LogoGeometry::iconBackCard, square));
}

TEST(LogoMark, LineWidthIsAtLeastOnePoint)
{
    // At 10 the width lands on the one-point floor the test name gives; at 60 it is 3.
    EXPECT_DOUBLE_EQ(LogoMark::lineWidth(10), 1);
    EXPECT_DOUBLE_EQ(LogoMark::lineWidth(60), 3);
}

TEST(AppIconArtwork, MetricsFollowTheOfferedSide)
{
    // These values relate as follows. The tile is 824, centred. The radius 184.3288 is 824 ×
    // 0.2237 and the rim 2.56 is 1024 / 400. The blur 12.288 is 1024 × 0.012, the offset 8.192 is
    // 1024 × 0.008, and the cards' 708.64 is 824 × 0.86.
    const AppIconArtwork::Metrics big = AppIconArtwork::metrics(QRectF(0, 0, 1024, 1024));
    EXPECT_DOUBLE_EQ(big.tile.width(), 824);
    EXPECT_EQ(big.tile.center(), QPointF(512, 512));
    EXPECT_NEAR(big.radius, 184.3288, 1e-9);
    EXPECT_DOUBLE_EQ(big.rim, 2.56);
    EXPECT_NEAR(big.shadowBlur, 12.288, 1e-9);
    EXPECT_NEAR(big.shadowOffset.y(), 8.192, 1e-9);
    EXPECT_NEAR(big.cards.width(), 708.64, 1e-9);
    EXPECT_EQ(big.cards.center(), QPointF(512, 512));

    // A 100×64 rect offers a 64 square at x 10 + (100 − 64) / 2 = 28. Its tile is 51.5, the same
    // 824/1024 share of 64. The rim would be 64 / 400 = 0.16, but the expected 1 shows a floor.
    const AppIconArtwork::Metrics small = AppIconArtwork::metrics(QRectF(10, 0, 100, 64));
    EXPECT_DOUBLE_EQ(small.tile.width(), 51.5);
    EXPECT_DOUBLE_EQ(small.rim, 1);
    EXPECT_EQ(small.square, QRectF(28, 0, 64, 64));
}

} // namespace
} // namespace qh
