/*
 * Pixel tests of PaperPanel and PaperPopover in the light and dark paper themes. grabPanel hosts a
 * panel on a ground of one colour and grabs it whole. with() copies a theme with some fields
 * overridden, and patch() reduces a rectangle of a grab to its mean lightness and its count of
 * distinct colours. The parameterised suite compares these figures between theme variants. The
 * PaperPopoverTest cases check where a popover opens relative to its anchor, that it closes on
 * Escape or on an outside click, and how it looks in opaque mode.
 */
#include "app/Design/PixelProbe.h"

#include "Controls/PaperPanel.h"
#include "Controls/PaperPopover.h"
#include "Design/Brand/Brand.h"
#include "Design/Theme/DeckTheme.h"

#include <QApplication>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace qh;
using namespace qh::test;

namespace {

// The panel shown on a ground of one colour, grabbed whole.
QImage grabPanel(const DeckTheme& theme, const QColor& ground)
{
    // The host fills with the ground colour, so whatever the panel leaves unpainted reads as
    // ground. The panel is the host's child, and it is grabbed before the host goes out of scope.
    QWidget host;
    host.setAutoFillBackground(true);
    QPalette palette = host.palette();
    palette.setColor(QPalette::Window, ground);
    host.setPalette(palette);
    auto* panel = new PaperPanel(theme, 14, block({ 200, 100 }), &host);
    panel->adjustSize();
    // Sizing the host to the panel makes the grab cover the paper together with its shadow
    // margins.
    host.resize(panel->size());
    // RGB32 drops alpha, so pixels compare as plain colours against ground.rgb().
    return host.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

QImage grabPopover(PaperPopover& popover)
{
    popover.adjustSize();
    // ARGB32 keeps alpha, which the opaque-popover test reads at the corners.
    return popover.grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

// surroundDark is always replaced, so nullopt clears it. A negative grain or shadow value keeps
// the theme's own. For example, with(t, nullopt, -1, 0) keeps the grain and turns shadows off.
DeckTheme with(DeckTheme theme, std::optional<bool> surroundDark, double grain = -1, double shadows = -1)
{
    theme.surroundDark = surroundDark;
    if (grain >= 0)
        theme.grain = grain;
    if (shadows >= 0)
        theme.shadowStrength = shadows;
    return theme;
}

// The mean lightness and the number of distinct pixels along a row of a patch.
struct Patch {
    double mean = 0;
    int distinct = 0;
};

Patch patch(const QImage& image, QRect rect)
{
    Patch p;
    QSet<QRgb> seen;
    long sum = 0;
    // QRect's right and bottom are inclusive, so the loops visit exactly width × height pixels.
    // For sheenPatch that is 80 pixels along one row.
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            sum += lightness(image.pixel(x, y));
            seen.insert(image.pixel(x, y));
        }
    }
    p.mean = double(sum) / double(rect.width() * rect.height());
    p.distinct = int(seen.size());
    return p;
}

// The room PaperPanel leaves around its paper for the shadow. Every paper coordinate in these
// tests is offset by it.
const QMargins room = PaperPanel::shadowMargins();
// A patch in the middle of the panel's paper, where the sheen is clear.
const QRect sheenPatch(room.left() + 60, room.top() + 30, 80, 1);

class PaperPanelThemes : public ::testing::TestWithParam<bool> {
protected:
    const DeckTheme& theme() const { return GetParam() ? DeckTheme::paperDark() : DeckTheme::paperLight(); }
};

TEST_P(PaperPanelThemes, PanelIsTheContentsSizeWithShadowRoomAround)
{
    PaperPanel panel(theme(), 14, block({ 200, 100 }));
    panel.show();
    // The paper starts at the margins' top-left corner and is exactly the 200 × 100 content size.
    EXPECT_EQ(panel.paperRect(), QRect(QPoint(room.left(), room.top()), QSize(200, 100)));
    EXPECT_EQ(panel.content()->geometry(), panel.paperRect());
}

TEST_P(PaperPanelThemes, GrainZeroAndShadowStrengthZeroDrawNone)
{
    const QColor ground = theme().canvas;
    const QImage grained = grabPanel(with(theme(), std::nullopt, 0.08), ground);
    const QImage plain = grabPanel(with(theme(), std::nullopt, 0), ground);
    // Grain scatters the sheen row over more than five colours. Without grain, at most two remain.
    EXPECT_GT(patch(grained, sheenPatch).distinct, 5);
    EXPECT_LE(patch(plain, sheenPatch).distinct, 2);
    // Light paper multiplies the grain in and darkens; dark paper screens it and lightens.
    if (theme().isDark)
        EXPECT_GT(patch(grained, sheenPatch).mean, patch(plain, sheenPatch).mean);
    else
        EXPECT_LT(patch(grained, sheenPatch).mean, patch(plain, sheenPatch).mean);

    const QImage shadowless = grabPanel(with(theme(), std::nullopt, -1, 0), ground);
    const QImage shadowed = grabPanel(with(theme(), std::nullopt, -1, 1), ground);
    // The paper's rows run from room.top() to room.top() + 99, so this 160 × 12 strip starts on
    // the second row below the paper and is inset 20 pixels from each side.
    const QRect below(room.left() + 20, room.top() + 101, 160, 12);
    EXPECT_EQ(patch(shadowless, below).distinct, 1);
    EXPECT_EQ(shadowless.pixel(below.topLeft()), ground.rgb());
    EXPECT_LT(patch(shadowed, below).mean, lightness(ground.rgb()) - 2);
}

TEST_P(PaperPanelThemes, EdgeLiesInsideThePaper)
{
    const QColor ground = theme().canvas;
    // With grain and shadows off, only the paper and its edge line can differ from the ground.
    const QImage image = grabPanel(with(theme(), std::nullopt, 0, 0), ground);
    // Radius 14: the middle of the top edge is the paper's edge line, the row above is
    // ground but for the rasteriser's faint anti-aliasing.
    const int x = room.left() + 100;
    // One row above the paper is within 3 of ground, two rows above is exactly ground, and the top
    // row itself differs from the row three pixels in.
    EXPECT_LE(distance(image.pixel(x, room.top() - 1), ground.rgb()), 3);
    EXPECT_EQ(image.pixel(x, room.top() - 2), ground.rgb());
    EXPECT_NE(image.pixel(x, room.top()), image.pixel(x, room.top() + 3));
}

TEST_P(PaperPanelThemes, PanelFollowsIsDarkAndPopoverFollowsTheSurroundings)
{
    const DeckTheme& t = theme();
    // The panel never reads surroundDark.
    const QImage own = grabPanel(with(t, std::nullopt), t.canvas);
    // Flipping surroundDark must leave the panel's grab identical to the unflipped one.
    const QImage flipped = grabPanel(with(t, !t.isDark), t.canvas);
    EXPECT_EQ(own, flipped);

    // The popover runs once with no surround, following isDark, and once with the opposite
    // surround. For instance, the light theme with surround true yields dark paper.
    for (std::optional<bool> surround : { std::optional<bool>(), std::optional<bool>(!t.isDark) }) {
        const bool dark = surround.value_or(t.isDark);
        SCOPED_TRACE(testing::Message() << "popover dark " << dark);
        // Grain 0, so the base pixel is the bare paper colour.
        PaperPopover popover(with(t, surround, 0));
        popover.setContent(block({ 200, 100 }));
        EXPECT_EQ(popover.isDarkPaper(), dark);
        const QImage image = grabPopover(popover);
        // Below the wash the paper is the bare base.
        const QPoint base = popover.paperRect().center() + QPoint(0, 30);
        // Dark popover paper is the theme's canvas, and light popover paper is Brand::paper.
        EXPECT_LE(distance(image.pixel(base), dark ? t.canvas.rgb() : QColor(Brand::paper).rgb()), 1);
        // The wash lightens the top.
        const QPoint washed = popover.paperRect().topLeft() + QPoint(100, 4);
        EXPECT_GT(lightness(image.pixel(washed)), lightness(image.pixel(base)));
        // The content is given the palette of the paper.
        const QColor window = popover.content()->palette().color(QPalette::Window);
        const QColor text = popover.content()->palette().color(QPalette::WindowText);
        EXPECT_EQ(window.lightness() < 128, dark);
        EXPECT_EQ(text.lightness() > 128, dark);

        // The grain is screened on dark paper and multiplied on light.
        PaperPopover grained(with(t, surround, 0.1));
        grained.setContent(block({ 200, 100 }));
        const QImage withGrain = grabPopover(grained);
        // A 100 × 10 area starting 20 below the paper's centre is compared with and without grain
        // 0.1. Its mean must rise only on dark paper.
        const QRect area(popover.paperRect().center() + QPoint(-50, 20), QSize(100, 10));
        const double change = patch(withGrain, area).mean - patch(image, area).mean;
        EXPECT_EQ(change > 0, dark) << change;
    }
}

// Names the instances Light and Dark after the bool parameter.
INSTANTIATE_TEST_SUITE_P(LightAndDark, PaperPanelThemes, ::testing::Bool(),
    [](const auto& info) { return info.param ? "Dark" : "Light"; });

TEST(PaperPopoverTest, OpensBelowTheAnchorWithItsArrowOnItAndClosesOnEscapeOrAClickOutside)
{
    QWidget window;
    window.resize(400, 300);
    auto* anchor = new QWidget(&window);
    anchor->setGeometry(100, 40, 80, 24);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    PaperPopover popover(DeckTheme::paperLight(), &window);
    popover.setContent(block({ 160, 90 }));
    QSignalSpy closed(&popover, &PaperPopover::closed);

    popover.popup(anchor);
    ASSERT_TRUE(popover.isVisible());
    EXPECT_EQ(popover.arrowEdge(), Qt::TopEdge);
    const QRect paper = popover.paperRect().translated(popover.pos());
    const QPoint anchorBottom = anchor->mapToGlobal(QPoint(anchor->width() / 2, anchor->height()));
    // The paper hangs one arrow length below the anchor's bottom edge, centred on the anchor's
    // midpoint.
    EXPECT_EQ(paper.top(), anchorBottom.y() + PaperPopover::arrowLength);
    EXPECT_EQ(paper.left() + paper.width() / 2, anchorBottom.x());
    EXPECT_EQ(popover.content()->size(), QSize(160, 90));

    QTest::keyClick(&popover, Qt::Key_Escape);
    EXPECT_FALSE(popover.isVisible());
    EXPECT_EQ(closed.count(), 1);

    popover.popup(anchor);
    ASSERT_TRUE(popover.isVisible());
    // Through the window system, as a real click arrives while a popup is open.
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(380, 280));
    EXPECT_FALSE(popover.isVisible());
    EXPECT_EQ(closed.count(), 2);
}

// Where nothing composites windows the popover is opaque paper to its very corners: no
// clear pixel is left to show black, and the paper hangs right under its anchor.
TEST(PaperPopoverTest, WithoutCompositingThePaperFillsTheWindowSquare)
{
    QWidget window;
    window.resize(400, 300);
    auto* anchor = new QWidget(&window);
    anchor->setGeometry(100, 40, 80, 24);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    for (const DeckTheme* theme : { &DeckTheme::paperLight(), &DeckTheme::paperDark() }) {
        SCOPED_TRACE(theme->isDark ? "dark" : "light");
        PaperPopover popover(*theme, &window);
        // The offscreen platform composites, so opacity must be forced here.
        EXPECT_FALSE(popover.isOpaque()) << "the offscreen desktop composites";
        popover.setOpaque(true);
        popover.setContent(block({ 160, 90 }));
        popover.popup(anchor);
        ASSERT_TRUE(popover.isVisible());
        EXPECT_FALSE(popover.testAttribute(Qt::WA_TranslucentBackground));
        // Opaque paper fills the whole window, with no shadow margin and no arrow gap below the
        // anchor.
        EXPECT_EQ(popover.paperRect(), popover.rect());
        EXPECT_EQ(popover.pos().y(), anchor->mapToGlobal(QPoint(0, anchor->height())).y());
        const QImage shot = grabPopover(popover);
        const QColor paper = theme->isDark ? theme->canvas : QColor(Brand::paper);
        const QPoint inner[] = { { 1, 1 }, { shot.width() - 2, 1 }, { 1, shot.height() - 2 },
            { shot.width() - 2, shot.height() - 2 } };
        for (const QPoint& corner : inner) {
            SCOPED_TRACE(corner.x());
            // Each point one pixel in from a corner must be fully opaque and within 40 of the
            // paper colour, and pixel (0, 0) must be opaque too.
            EXPECT_EQ(qAlpha(shot.pixel(corner)), 255);
            EXPECT_LE(distance(shot.pixel(corner), paper.rgb()), 40) << "paper to the corner";
        }
        EXPECT_EQ(qAlpha(shot.pixel(0, 0)), 255) << "a square corner";
        popover.close();
    }
}

TEST(PaperPopoverTest, OpensAboveWhenTheScreenHasNoRoomBelow)
{
    QWidget window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QRect screen = window.screen()->availableGeometry();
    // The window's top sits 100 pixels above the bottom of the available screen area, too little
    // room for 200-pixel content below the anchor.
    window.setGeometry(screen.left(), screen.bottom() - 100, 200, 60);
    auto* anchor = new QWidget(&window);
    anchor->setGeometry(10, 20, 80, 24);
    anchor->show();

    PaperPopover popover(DeckTheme::paperLight(), &window);
    popover.setContent(block({ 160, 200 }));
    popover.popup(anchor);
    EXPECT_EQ(popover.arrowEdge(), Qt::BottomEdge);
    const QRect paper = popover.paperRect().translated(popover.pos());
    // paper.bottom() + 1 is the first row below the paper. Adding the arrow length must land
    // exactly on the anchor's top.
    EXPECT_EQ(paper.bottom() + 1 + PaperPopover::arrowLength, anchor->mapToGlobal(QPoint(0, 0)).y());
    // Kept on the screen at the left.
    EXPECT_GE(paper.left(), screen.left());
    popover.close();
}

} // namespace
