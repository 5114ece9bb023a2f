#include "app/Design/PixelProbe.h"

#include "Controls/Groove.h"
#include "Controls/RaisedTile.h"
#include "Controls/SoftWell.h"
#include "Design/Brand/Brand.h"
#include "Design/Theme/DeckTheme.h"

#include <gtest/gtest.h>

#include <functional>

using namespace qh;
using namespace qh::test;

namespace {

// Surfaces are probed at four device pixels per point: the 0.8-pt rims are 3.2 pixels
// wide, so the outermost pixel row lies wholly under the rim.
constexpr qreal scale = 4;
const QRectF surface(8, 8, 40, 20);
constexpr int top = 32, bottom = 111, left = 32, right = 191, middle = 112; // device pixels

using Painter = std::function<void(QPainter&)>;

QImage paint(const DeckTheme& theme, const Painter& draw)
{
    return picture({ 56, 36 }, scale, theme.canvas, draw);
}

// Every pixel outside the surface's rectangle grown by `spare` points at the sides and
// below, where a drop shadow falls.
bool untouchedOutside(const QImage& image, QRgb ground, int spare = 0)
{
    const int s = spare * int(scale);
    const QRect inside(left - s, top, right - left + 1 + 2 * s, bottom - top + 1 + s);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (!inside.contains(x, y) && distance(image.pixel(x, y), ground) > 1)
                return false;
        }
    }
    return true;
}

class PaperSurfaces : public ::testing::TestWithParam<bool> {
protected:
    const DeckTheme& theme() const { return GetParam() ? DeckTheme::paperDark() : DeckTheme::paperLight(); }
};

TEST_P(PaperSurfaces, RimsLieOnTheOutermostPixelsAndNothingIsDrawnOutside)
{
    const DeckTheme& t = theme();
    const QRgb ground = t.canvas.rgb();
    struct Case {
        const char* name;
        Painter draw;
        QColor rim; // the rim as it shows along the bottom edge
        int spare; // points at the sides and below that a drop shadow may darken
    };
    const QColor lip = QColor::fromRgbF(1, 1, 1, t.isDark ? 0.05f : 0.6f);
    const Case cases[] = {
        { "groove",
            [&](QPainter& p) {
                Groove { t, 6 }.paint(p, surface);
            },
            lip, 0 },
        { "well",
            [&](QPainter& p) {
                SoftWell { t, false, 6 }.paint(p, surface);
            },
            t.cardStroke, 0 },
        { "tile",
            [&](QPainter& p) {
                RaisedTile { t, 6 }.paint(p, surface);
            },
            t.cardStroke, 3 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage image = paint(t, c.draw);
        EXPECT_TRUE(untouchedOutside(image, ground, c.spare));
        // The outermost row is the rim over what lies beneath it a little further in.
        const QRgb beneath = image.pixel(middle, bottom - 8);
        EXPECT_LE(distance(image.pixel(middle, bottom), over(c.rim, beneath)), 3);
        EXPECT_NE(image.pixel(middle, bottom), ground);
    }
}

TEST_P(PaperSurfaces, SquareCornersAtRadiusZero)
{
    const DeckTheme& t = theme();
    const QImage square = paint(t, [&](QPainter& p) { RaisedTile { t, 0 }.paint(p, surface); });
    const QImage round = paint(t, [&](QPainter& p) { RaisedTile { t, 6 }.paint(p, surface); });
    EXPECT_LE(distance(square.pixel(left, top), square.pixel(middle, top)), 2);
    EXPECT_LE(distance(round.pixel(left, top), t.canvas.rgb()), 1);
}

TEST_P(PaperSurfaces, PressedTileCastsALighterTighterShadow)
{
    const DeckTheme& t = theme();
    const QRgb ground = t.canvas.rgb();
    const QImage resting = paint(t, [&](QPainter& p) {
        RaisedTile { t, 6, std::nullopt, false }.paint(p, surface);
    });
    const QImage pressed = paint(t, [&](QPainter& p) {
        RaisedTile { t, 6, std::nullopt, true }.paint(p, surface);
    });
    auto darkening = [&](const QImage& image) {
        int sum = 0;
        for (int y = bottom + 1; y < image.height(); ++y)
            sum += lightness(ground) - lightness(image.pixel(middle, y));
        return sum;
    };
    EXPECT_GT(darkening(resting), 2 * darkening(pressed));
    EXPECT_GT(darkening(pressed), 0);
    // 1.25 pt below the tile the resting shadow still shows; the pressed one has ended.
    EXPECT_LT(lightness(resting.pixel(middle, bottom + 5)), lightness(ground) - 3);
    EXPECT_LE(distance(pressed.pixel(middle, bottom + 5), ground), 1);
}

TEST_P(PaperSurfaces, TileFillReplacesOnlyTheCardColour)
{
    const DeckTheme& t = theme();
    const QColor fill = t.cardUser;
    const QImage plain = paint(t, [&](QPainter& p) { RaisedTile { t, 6 }.paint(p, surface); });
    const QImage filled = paint(t, [&](QPainter& p) { RaisedTile { t, 6, fill }.paint(p, surface); });
    // The lower half carries no gloss: it is the fill itself.
    EXPECT_LE(distance(plain.pixel(middle, 96), t.card.rgb()), 1);
    EXPECT_LE(distance(filled.pixel(middle, 96), fill.rgb()), 1);
    // The shadow beneath is the same.
    for (int y = bottom + 1; y < plain.height(); ++y)
        EXPECT_EQ(plain.pixel(middle, y), filled.pixel(middle, y));
}

TEST_P(PaperSurfaces, FocusedWellHasACopperRimAndGlow)
{
    const DeckTheme& t = theme();
    const QRgb ground = t.canvas.rgb();
    const QImage focused = paint(t, [&](QPainter& p) { SoftWell { t, true, 6 }.paint(p, surface); });
    const QImage resting = paint(t, [&](QPainter& p) { SoftWell { t, false, 6 }.paint(p, surface); });
    // The 1.2-pt rim: copper at 0.75 over the fill, four pixels deep.
    const QRgb fill = focused.pixel(middle, bottom - 16);
    for (int y = bottom - 3; y <= bottom; ++y)
        EXPECT_LE(distance(focused.pixel(middle, y), over(QColor(Brand::copper).toRgb(), fill)), 64);
    QColor rim = Brand::copper;
    rim.setAlphaF(0.75f);
    EXPECT_LE(distance(focused.pixel(middle, bottom), over(rim, fill)), 3);
    // One point outside, the glow warms the ground toward copper; unfocused there is none.
    const QRgb glow = focused.pixel(left - 4, 70);
    EXPECT_GT(qRed(glow) - qBlue(glow), qRed(ground) - qBlue(ground) + 3);
    EXPECT_EQ(resting.pixel(left - 4, 70), ground);
    // The glow stays outside: inside the well the two differ only near the rim.
    EXPECT_EQ(focused.pixel(middle, 70), resting.pixel(middle, 70));
}

TEST(RaisedTileTest, ShadowFollowsPressAndDarkness)
{
    struct Row {
        bool dark, pressed;
        qreal opacity, radius;
    };
    const Row rows[] = {
        { false, false, 0.16, 1.2 },
        { false, true, 0.08, 0.5 },
        { true, false, 0.5, 1.2 },
        { true, true, 0.25, 0.5 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "dark " << row.dark << " pressed " << row.pressed);
        const DeckTheme& t = row.dark ? DeckTheme::paperDark() : DeckTheme::paperLight();
        const RaisedTile::Shadow shadow = RaisedTile { t, 8, std::nullopt, row.pressed }.shadow();
        EXPECT_EQ(shadow.color.rgb(), t.shadow.rgb());
        EXPECT_NEAR(shadow.color.alphaF(), t.shadow.alphaF() * row.opacity, 0.005);
        EXPECT_EQ(shadow.radius, row.radius);
        EXPECT_EQ(shadow.offset, row.radius);
    }
}

INSTANTIATE_TEST_SUITE_P(LightAndDark, PaperSurfaces, ::testing::Bool(),
    [](const auto& info) { return info.param ? "Dark" : "Light"; });

} // namespace
