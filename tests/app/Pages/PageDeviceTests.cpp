/*
 * Checks PageDevice, which turns a chosen width kind, the pane's measured width and the card's
 * zoom into a Frame of layout width and display zoom. It also supplies the bar's kinds in order, a
 * help text for each, and a word for each kind that named() reads back.
 */
#include "Pages/PageDevice.h"

#include <gtest/gtest.h>

namespace qh {
namespace {

using Kind = PageDevice::Kind;

TEST(PageDeviceTest, AWidthIsLaidOutExactlyAndScaledDownIntoThePaneNeverUp)
{
    struct Case {
        Kind kind;
        double available;
        double zoom;
        PageDevice::Frame expected;
    };
    // A fixed width that fits is used as is, and the card's zoom is dropped for 1: Phone at 1000
    // gives 390 at zoom 1. A narrower pane takes the pane's width, with zoom equal to pane width
    // over device width: Phone at 300 gives 300 at 300/390, about 0.77, Tablet at 410 gives
    // 410/820 = 0.5, and Desktop at 640 gives 640/1280 = 0.5. Fit keeps the width and the card's
    // zoom.
    const Case cases[] = {
        { Kind::Fit, 300, 0.5, { 300, 0.5 } }, // the card's own zoom
        { Kind::Fit, 900, 0.8, { 900, 0.8 } }, // the opened card's
        { Kind::Phone, 300, 0.5, { 300, 300.0 / 390.0 } }, { Kind::Phone, 1000, 0.8, { 390, 1 } },
        { Kind::Tablet, 410, 0.8, { 410, 0.5 } }, { Kind::Desktop, 1500, 0.8, { 1280, 1 } },
        { Kind::Desktop, 640, 0.8, { 640, 0.5 } },
        { Kind::Desktop, 0, 0.8, { 0, 0.8 } }, // not measured yet: no scaling
    };
    for (const Case& c : cases) {
        // The cases share one loop, so each failure names the kind's word and the available width.
        const PageDevice::Frame frame = PageDevice::frame(c.kind, c.available, c.zoom);
        EXPECT_DOUBLE_EQ(frame.width, c.expected.width)
            << PageDevice::word(c.kind).toStdString() << " " << c.available;
        EXPECT_DOUBLE_EQ(frame.zoom, c.expected.zoom)
            << PageDevice::word(c.kind).toStdString() << " " << c.available;
    }
}

TEST(PageDeviceTest, TheBarNamesEachWidthInOrder)
{
    // ASSERT stops the test on a wrong order before the loop below walks all().
    ASSERT_EQ(PageDevice::all(), (QList<Kind> { Kind::Fit, Kind::Phone, Kind::Tablet, Kind::Desktop }));
    EXPECT_EQ(PageDevice::help(Kind::Fit), "Fill the space");
    EXPECT_EQ(PageDevice::help(Kind::Phone), "Phone width, 390 px");
    EXPECT_EQ(PageDevice::help(Kind::Tablet), "Tablet width, 820 px");
    EXPECT_EQ(PageDevice::help(Kind::Desktop), "Desktop width, 1280 px");
    for (Kind kind : PageDevice::all())
        EXPECT_EQ(PageDevice::named(PageDevice::word(kind)), kind);
    EXPECT_EQ(PageDevice::named("Phone"), std::nullopt);
    EXPECT_EQ(PageDevice::named(""), std::nullopt);
}

} // namespace
} // namespace qh
