/*
 * Tests Compositing: screenOfDisplay reads the screen number from an X11 display name, and
 * active() reports that windows are blended away from X11.
 */
#include "Desktop/Compositing.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

namespace qh {
namespace {

TEST(Compositing, TheScreenComesFromTheDisplayName)
{
    // The screen is the number after the dot that follows the display number. A bracketed
    // address's colons are skipped, and a socket path, a non-numeric screen or an empty name gives
    // screen 0.
    const struct {
        const char* display;
        int screen;
    } cases[] = {
        { ":0", 0 },
        { ":1.2", 2 },
        { "localhost:10.1", 1 },
        { "[::1]:0.3", 3 },
        { "/tmp/.X11-unix/X0", 0 },
        { ":0.x", 0 },
        { "", 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.display);
        EXPECT_EQ(Compositing::screenOfDisplay(c.display), c.screen);
    }
}

// Away from X11 windows are taken to be blended.
TEST(Compositing, ADesktopWithoutX11Composites)
{
    // On xcb the answer depends on the live display, so the test is skipped.
    if (QGuiApplication::platformName() == u"xcb")
        GTEST_SKIP() << "an X11 display answers for itself";
    EXPECT_TRUE(Compositing::active());
}

} // namespace
} // namespace qh
