/*
 * Checks the camera arithmetic of a canvas whose camera is a world centre and a scale, against a
 * 1280 × 820 view unless a case says otherwise. It covers the zoom ladder, conversions between
 * screen and world points, zooming about a pointer and panning, fitting a rectangle into the
 * view's clear band (also beside or below a corner key), and moving the camera as little as needed
 * to show a rectangle. Scales are clamped to 0.06 through 2.5, except that a fitting cap below
 * 0.06 wins.
 */
#include "Session/CameraMath.h"

#include <gtest/gtest.h>

using namespace qh;

namespace {

const QSizeF view(1280, 820);

} // namespace

TEST(CameraMathTest, ZoomStepsFollowTheLadderWithItsTolerance)
{
    struct Case {
        double scale;
        bool in;
        double expected;
    };
    // 0.5 is not a step (in goes to 0.55, out to 0.4), and a scale within the tolerance of a step
    // counts as on it: 0.995 zooms in past 1.0 to 1.25, and 1.005 zooms out past 1.0 to 0.85.
    const Case cases[] = {
        { 2.0, true, 2.5 }, // past the last step: the highest scale
        { 2.5, true, 2.5 },
        { 0.1, false, 0.06 }, // below the first step: the lowest scale
        { 0.06, false, 0.06 },
        { 0.995, true, 1.25 }, // 1.0 is within the tolerance of 0.995
        { 1.005, false, 0.85 },
        { 0.5, true, 0.55 },
        { 0.5, false, 0.4 },
        { 1.0, true, 1.25 },
        { 1.0, false, 0.85 },
        { 0.06, true, 0.1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.scale << (c.in ? " in" : " out"));
        EXPECT_DOUBLE_EQ(CameraMath::steppedScale(c.scale, c.in), c.expected);
    }
}

TEST(CameraMathTest, ConversionsAreInversesAndTheVisibleRectCoversTheView)
{
    // At scale 0.4 the view covers 1280 / 0.4 = 3200 by 820 / 0.4 = 2050 world points, centred on
    // the camera's centre, which is also where the view's middle (640, 410) maps.
    const Camera camera { 120, -40, 0.4 };
    for (const QPointF p : { QPointF(0, 0), QPointF(640, 410), QPointF(1279, 3), QPointF(-50, 900) }) {
        const QPointF back = CameraMath::screenPoint(camera, view, CameraMath::worldPoint(camera, view, p));
        EXPECT_NEAR(back.x(), p.x(), 1e-9);
        EXPECT_NEAR(back.y(), p.y(), 1e-9);
    }
    EXPECT_EQ(CameraMath::worldPoint(camera, view, QPointF(640, 410)), QPointF(120, -40));
    const QRectF visible = CameraMath::visibleWorldRect(camera, view);
    EXPECT_DOUBLE_EQ(visible.width(), 3200);
    EXPECT_DOUBLE_EQ(visible.height(), 2050);
    EXPECT_DOUBLE_EQ(visible.center().x(), 120);
    EXPECT_DOUBLE_EQ(visible.center().y(), -40);
}

TEST(CameraMathTest, PointerZoomClampsAndKeepsTheWorldPointUnderTheAnchor)
{
    const Camera camera { 10, 20, 1 };
    const QPointF anchor(200, 700);
    const QPointF under = CameraMath::worldPoint(camera, view, anchor);

    // A factor of 10 from scale 1 clamps to 2.5, and the world point under the anchor must stay
    // under it.
    const Camera in = CameraMath::zoomed(camera, view, 10, anchor);
    EXPECT_DOUBLE_EQ(in.scale, 2.5);
    const QPointF stillUnder = CameraMath::worldPoint(in, view, anchor);
    EXPECT_NEAR(stillUnder.x(), under.x(), 1e-9);
    EXPECT_NEAR(stillUnder.y(), under.y(), 1e-9);

    EXPECT_DOUBLE_EQ(CameraMath::zoomed(camera, view, 0.001, anchor).scale, 0.06);

    // Panning by (100, -50) view points at scale 0.5 moves the centre the opposite way in world
    // points: -100 / 0.5 = -200 and 50 / 0.5 = 100.
    const Camera moved = CameraMath::panned(Camera { 0, 0, 0.5 }, QSizeF(100, -50));
    EXPECT_EQ(moved, (Camera { -200, 100, 0.5 }));
}

TEST(CameraMathTest, FittingPutsTheRectangleInTheClearBand)
{
    struct Case {
        const char* name;
        QRectF rect;
        QSizeF viewport;
        double maxScale;
        std::optional<Camera> expected;
    };
    // The band of a 1280 × 820 view is 1184 × 686; its middle lies 11 points below the view's.
    const Case cases[] = {
        { "null rectangle", QRectF(), view, 1.0, std::nullopt },
        { "view not laid out", QRectF(0, 0, 300, 200), QSizeF(100, 820), 1.0, std::nullopt },
        { "tiny rectangle: capped", QRectF(10, 10, 1, 1), view, 1.0, Camera { 10.5, -0.5, 1.0 } },
        { "wide rectangle", QRectF(0, 0, 2368, 100), view, 1.0, Camera { 1184, 50 - 22, 0.5 } },
        { "tall rectangle", QRectF(-100, 0, 100, 1372), view, 1.0, Camera { -50, 686 - 22, 0.5 } },
        { "vast rectangle: the lowest scale", QRectF(0, 0, 1e6, 1e6), view, 1.0,
            Camera { 5e5, 5e5 - 11 / 0.06, 0.06 } },
        { "a cap below the lowest scale wins", QRectF(0, 0, 1e6, 1e6), view, 0.05,
            Camera { 5e5, 5e5 - 11 / 0.05, 0.05 } },
        { "a line has no area but is fitted", QRectF(0, 0, 592, 0), view, 2.5, Camera { 296, -5.5, 2.0 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The largest scale that fits the band, capped by maxScale and otherwise clamped at 0.06,
        // then the centre moves up by 11 / scale so the rectangle's middle sits at the band's. The
        // wide case gives 1184 / 2368 = 0.5 and y = 50 − 22; the tiny one is capped at 1 with y =
        // 10.5 − 11; the 592-wide line gets 1184 / 592 = 2.0. A null rectangle or a 100-wide view
        // gives no camera.
        const auto fitted = CameraMath::fitting(c.rect, c.viewport, c.maxScale);
        ASSERT_EQ(fitted.has_value(), c.expected.has_value());
        if (!fitted)
            continue;
        EXPECT_DOUBLE_EQ(fitted->centerX, c.expected->centerX);
        EXPECT_DOUBLE_EQ(fitted->centerY, c.expected->centerY);
        EXPECT_DOUBLE_EQ(fitted->scale, c.expected->scale);
    }
}

TEST(CameraMathTest, FittingKeepsTheRectangleClearOfTheCanvasKey)
{
    // An 800 × 600 view whose key reaches 226 across and 228 down: the plain band is
    // 704 × 466, the band below the key 704 × 304, the band beside it 514 × 466.
    const QSizeF small(800, 600);
    const QSizeF key(226, 228);
    struct Case {
        const char* name;
        QRectF rect;
        Camera expected;
    };
    const Case cases[] = {
        { "wide: below the key at the same scale", QRectF(0, 0, 1000, 300),
            Camera { 500, 150 - 92 / 0.704, 0.704 } },
        { "below shows it larger than beside", QRectF(0, 0, 700, 400),
            Camera { 350, 200 - 92 / 0.76, 0.76 } },
        { "beside shows it larger than below", QRectF(0, 0, 1300, 1000),
            Camera { 650 - 95 / (514.0 / 1300), 500 - 11 / (514.0 / 1300), 514.0 / 1300 } },
        { "tall: clear of the key already", QRectF(0, 0, 400, 900),
            *CameraMath::fitting(QRectF(0, 0, 400, 900), small, 1.0) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The larger scale of the two key bands wins: 700 × 400 gets 304 / 400 = 0.76 below
        // against 514 / 700 ≈ 0.734 beside, while 1300 × 1000 gets 304 / 1000 = 0.304 below
        // against 514 / 1300 ≈ 0.395 beside, so it goes beside.
        const auto fitted = CameraMath::fitting(c.rect, small, 1.0, CameraMath::bandBottom, key);
        ASSERT_TRUE(fitted);
        EXPECT_NEAR(fitted->centerX, c.expected.centerX, 1e-9);
        EXPECT_NEAR(fitted->centerY, c.expected.centerY, 1e-9);
        EXPECT_NEAR(fitted->scale, c.expected.scale, 1e-9);
        // No point of the fitted rectangle lies under the key.
        const QPointF topLeft = CameraMath::screenPoint(*fitted, small, c.rect.topLeft());
        // The rectangle's box on screen is its top-left corner mapped through the camera, sized by
        // the scale; the key occupies the view's top-left corner.
        EXPECT_FALSE(QRectF(topLeft, c.rect.size() * fitted->scale).intersects(QRectF(QPointF(), key)));
    }
    // Without a key, or clear of it already, the fit is the plain one.
    const QRectF wide(0, 0, 1000, 300);
    EXPECT_EQ(CameraMath::fitting(wide, small, 1.0, CameraMath::bandBottom, QSizeF()),
        CameraMath::fitting(wide, small, 1.0));
}

TEST(CameraMathTest, ShowingMovesTheCameraAsLittleAsNeeded)
{
    const Camera camera { 0, 0, 1 };
    // At scale 1 the band spans x from -592 to 592 and y from -332 to 354.
    struct Case {
        const char* name;
        QRectF rect;
        Camera current;
        Camera expected;
    };
    const Case cases[] = {
        { "inside the band", QRectF(-100, -100, 200, 200), camera, camera },
        { "past the right edge", QRectF(500, 0, 200, 100), camera, Camera { 108, 0, 1 } },
        { "above the top", QRectF(0, -400, 100, 100), camera, Camera { 0, -68, 1 } },
        { "past the left and below", QRectF(-700, 300, 100, 100), camera, Camera { -108, 46, 1 } },
        { "too large: zooms out to fit", QRectF(0, 0, 1184 * 1.5, 100), camera,
            Camera { 1184 * 1.5 / 2 - 0, 0, 1 / 1.5 } },
        { "far too large: no further than 0.5, centred", QRectF(0, 0, 4000, 100), camera,
            Camera { 2000, 0, 0.5 } },
        { "zoomed out already: the scale stays", QRectF(0, 0, 100, 100), Camera { 0, 0, 0.3 },
            Camera { 0, 0, 0.3 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The band at scale 1 pushes a rectangle back in by its overshoot: a right edge at 700
        // past 592 moves x by 108, a top at −400 above −332 moves y by −68, and a bottom at 400
        // below 354 moves y by 46. A rectangle wider than the band zooms out to 1184 / width and
        // is centred, but never below 0.5, and a scale already below that is kept.
        const auto shown = CameraMath::showing(c.rect, c.current, view);
        ASSERT_TRUE(shown);
        EXPECT_NEAR(shown->centerX, c.expected.centerX, 1e-9);
        EXPECT_NEAR(shown->centerY, c.expected.centerY, 1e-9);
        EXPECT_DOUBLE_EQ(shown->scale, c.expected.scale);
    }
    EXPECT_FALSE(CameraMath::showing(QRectF(0, 0, 10, 10), camera, QSizeF(90, 820)));
}
