/*
 * Checks marks by the colour of single pixels: the logo's knob threshold, the mono logo's
 * see-through front card, arch and suit shapes, dealer emblems drawn with paintKept, and the door
 * glyph's states. probe paints at a large scale around one logical point and reads the pixel
 * there. picture paints a whole image, so two renderings can be compared pixel by pixel. mark
 * builds a LogoMark whose black ink, paper colour and accent differ in every channel, so it is
 * plain which one a pixel shows.
 */
#include "Design/Brand/DealerEmblem.h"
#include "Design/Brand/LogoGeometry.h"
#include "Design/Brand/LogoMark.h"
#include "Design/Brand/SuitMark.h"
#include "Design/Paint/ArchShape.h"
#include "Design/Paint/DoorGlyph.h"
#include "MarkProbe.h"
#include "PixelProbe.h"

#include <QTransform>

#include <gtest/gtest.h>

namespace qh {
namespace {

using test::near;
using test::probe;

const QColor paperColour(250, 240, 200);
const QColor accent(200, 30, 30);

LogoMark mark(LogoMark::Style style)
{
    return LogoMark { style, Qt::black, paperColour, accent, 1 };
}

// At side 27 the pixel at the knob's centre shows the accent; from 28 it shows the paper colour.
TEST(LogoMarkPixels, KnobShowsFrom28Points)
{
    for (const double side : { 27.0, 28.0 }) {
        SCOPED_TRACE(side);
        const QRectF square(0, 0, side, side);
        const QPointF knob = LogoGeometry::knob(square).boundingRect().center();
        const QColor seen = probe([&](QPainter& p) { mark(LogoMark::Style::Color).paint(p, square); }, knob);
        const QColor expected = side >= 28 ? paperColour : accent;
        EXPECT_TRUE(near(seen, expected)) << seen.name().toStdString();
    }
}

TEST(LogoMarkPixels, MonoShowsTheBackCardThroughTheFrontOne)
{
    const QRectF square(0, 0, 200, 200);
    // The middle of the back card's left edge, which lies on the front card's face.
    QTransform back;
    back.translate(0.565 * 200, 0.47 * 200);
    back.rotate(14);
    const QPointF edge = back.map(QPointF(-0.23 * 200, 0));
    // These asserts make sure the point is on the front card's face but not on the door, so the
    // colours below come from the cards alone.
    ASSERT_TRUE(LogoGeometry::card(LogoGeometry::frontCard, square).contains(edge));
    ASSERT_FALSE(LogoGeometry::door(square).contains(edge));

    // The probe runs at scale 1. The mono mark shows the back card's edge as black at 0.55 over
    // white. The colour mark covers the same point with paper.
    const QColor mono = probe([&](QPainter& p) { mark(LogoMark::Style::Mono).paint(p, square); }, edge, 1);
    EXPECT_TRUE(near(mono, test::blended(Qt::white, Qt::black, 0.55))) << mono.name().toStdString();
    const QColor color = probe([&](QPainter& p) { mark(LogoMark::Style::Color).paint(p, square); }, edge, 1);
    EXPECT_TRUE(near(color, paperColour)) << color.name().toStdString();
}

TEST(MarkPixels, ArchesAreRoundOnTop)
{
    // In a 40×60 box the top centre and both bottom corners are filled. The top corners at (2, 2)
    // and (38, 2) stay white, so only the top is rounded.
    const QRectF box(0, 0, 40, 60);
    const auto arch = [&](QPointF at) {
        return probe([&](QPainter& p) { p.fillPath(ArchShape::path(box), Qt::black); }, at);
    };
    EXPECT_EQ(arch({ 20, 1 }), QColor(Qt::black));
    EXPECT_EQ(arch({ 1, 59 }), QColor(Qt::black));
    EXPECT_EQ(arch({ 39, 59 }), QColor(Qt::black));
    EXPECT_EQ(arch({ 2, 2 }), QColor(Qt::white));
    EXPECT_EQ(arch({ 38, 2 }), QColor(Qt::white));
}

TEST(MarkPixels, EchoArcsFacePlusXAndThePilcrowBowlFacesLeft)
{
    const QRectF box(0, 0, 40, 40);
    const auto echo = [&](QPointF at) {
        return probe([&](QPainter& p) { SuitMark { Suit::Echo, Qt::black, 40 }.paint(p, box); }, at);
    };
    // The first arc, radius 0.176 of the side around (0.2, 0.5).
    EXPECT_EQ(echo({ (0.2 + 0.176) * 40, 20 }), QColor(Qt::black));
    // The point mirrored to 0.2 − 0.176 stays white, so the arc bows toward +x.
    EXPECT_EQ(echo({ (0.2 - 0.176) * 40, 20 }), QColor(Qt::white));
    // Each arc is its own stroke: nothing joins the lower end of one to the upper end of the next.
    EXPECT_EQ(echo({ 0.3765 * 40, 0.32 * 40 }), QColor(Qt::white));

    const auto pilcrow = [&](QPointF at) {
        return probe(
            [&](QPainter& p) {
                DealerEmblem { QStringLiteral("pilcrow"), Qt::black, 40 }.paint(p, box);
            },
            at);
    };
    // A point 0.22 of the side left of x 0.4, at height 0.3, is inked.
    EXPECT_EQ(pilcrow({ (0.4 - 0.22) * 40, 0.3 * 40 }), QColor(Qt::black));
}

// A kept emblem lies where the stroked one does, wherever in a pixel it starts and at
// any scale; under a turned painter it is stroked as before.
TEST(MarkPixels, AKeptEmblemLaysTheStrokedOnesPixels)
{
    // at offsets the emblem by whole, half or quarter pixels. scale is device pixels per point,
    // and turn rotates the painter in degrees.
    const struct {
        const char* name;
        QPointF at;
        qreal scale;
        qreal turn;
    } cases[] = {
        { "on whole pixels", { 4, 5 }, 1, 0 },
        { "half a pixel down", { 4, 5.5 }, 1, 0 },
        { "a quarter across", { 4.25, 5 }, 1, 0 },
        { "at scale 2", { 4.5, 5.25 }, 2, 0 },
        { "turned", { 12, 4 }, 1, 30 },
    };
    for (const QString& key : { QStringLiteral("star"), QStringLiteral("compass"), QStringLiteral("nib") }) {
        for (const auto& c : cases) {
            SCOPED_TRACE(key.toStdString() + ", " + c.name);
            // Paints one emblem with either paint or paintKept into a 30-point white picture, at
            // the case's scale, offset and turn.
            const auto painted = [&](bool kept) {
                return test::picture(QSize(30, 30), c.scale, Qt::white, [&](QPainter& p) {
                    p.translate(c.at);
                    p.rotate(c.turn);
                    const DealerEmblem emblem { key, QColor(160, 80, 40), 13 };
                    const QRectF box(0, 0, 13, 13);
                    kept ? emblem.paintKept(p, box) : emblem.paint(p, box);
                });
            };
            const QImage stroked = painted(false);
            const QImage kept = painted(true);
            // worst is the largest channel difference between the two renderings over all pixels.
            // inked counts the non-white pixels of the stroked rendering. An emblem that draws
            // nothing therefore fails instead of matching an empty picture.
            int worst = 0;
            int inked = 0;
            for (int y = 0; y < stroked.height(); ++y) {
                for (int x = 0; x < stroked.width(); ++x) {
                    worst = std::max(worst, test::distance(stroked.pixel(x, y), kept.pixel(x, y)));
                    inked += stroked.pixel(x, y) != QColor(Qt::white).rgb();
                }
            }
            EXPECT_GT(inked, 20);
            // The kept rendering may differ from the stroked one by at most 2 in any channel of
            // any pixel.
            EXPECT_LE(worst, 2);
        }
    }
}

TEST(MarkPixels, DoorGlyphShowsItsLeafOnlyWhenAjarAndIsSolidWhenExplored)
{
    const QRectF box(0, 0, 8, 11);
    // Each glyph is probed at scale 16 within an 8×11 box.
    const auto glyph
        = [&](DoorGlyph door, QPointF at) { return probe([&](QPainter& p) { door.paint(p, box); }, at, 16); };
    const QPointF leading(1.8, 8); // inside the arch, left of the leaf
    const QPointF trailing(6, 8);
    // Read by rows: with false and 0 the trailing point is white. With false and 1 the trailing
    // point shows black at 0.22 over white, while the leading point stays clear. With true the
    // leading point is solid black, whatever the second value.
    EXPECT_EQ(glyph({ false, 0, Qt::black }, trailing), QColor(Qt::white));
    EXPECT_EQ(glyph({ false, 1, Qt::black }, leading), QColor(Qt::white));
    EXPECT_TRUE(near(glyph({ false, 1, Qt::black }, trailing), test::blended(Qt::white, Qt::black, 0.22)));
    EXPECT_EQ(glyph({ true, 0, Qt::black }, leading), QColor(Qt::black));
    EXPECT_EQ(glyph({ true, 1, Qt::black }, leading), QColor(Qt::black));
}

} // namespace
} // namespace qh
