/*
 * Checks on the test's X display that a QuickCapture holding its global hot key shows its prompt
 * when the key is pressed through xdotool and hides it on a second press. It also checks that the
 * capture reports QuickCapture::takenNote() when another connection already holds the key.
 * KeyThief grabs the key on the root window through its own xcb connection and keeps it until
 * destroyed, so it must exist before the capture tries to hold the key.
 */
#include "ProgramRun.h"

#include "Design/Theme/DeckTheme.h"
#include "Shell/QuickCapture.h"

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace qh;
using namespace qh::e2e;

namespace {

// Another program holding Ctrl+Alt+Space on the same display, on its own connection.
class KeyThief {
public:
    KeyThief()
        : m_connection(xcb_connect(nullptr, nullptr))
    {
        // The keysym is looked up through the connection's key symbols, and the first keycode it
        // maps to is grabbed with Control and Mod1.
        xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(m_connection);
        xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, 0x20);
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        // xcb_request_check waits for the server's answer, so m_held reflects whether the grab
        // actually took. The error and the keycode array are allocated by xcb and freed with free.
        xcb_generic_error_t* error = xcb_request_check(m_connection,
            xcb_grab_key_checked(m_connection, 1, root, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1, codes[0],
                XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        m_held = error == nullptr;
        std::free(error);
        std::free(codes);
        xcb_key_symbols_free(symbols);
    }
    // Disconnecting releases the grab along with the connection.
    ~KeyThief() { xcb_disconnect(m_connection); }
    bool held() const { return m_held; }

private:
    xcb_connection_t* m_connection;
    bool m_held = false;
};

} // namespace

TEST(QuickCaptureX11Test, TheHotKeyShowsThePromptAndHidesIt)
{
    // The start callback reports success at once, so the test depends on no real capture work.
    QuickCapture capture([](const QString&, const std::function<void(bool)>& started) { started(true); },
        [] { return DeckTheme::paperLight(); });
    capture.update(true);
    ASSERT_TRUE(capture.isHeld()) << capture.note().toStdString();
    EXPECT_TRUE(capture.note().isEmpty());
    // A second hold while the key is already held must keep the state as it is.
    capture.update(true);
    EXPECT_TRUE(capture.isHeld()) << "holding twice changes nothing";

    ASSERT_TRUE(xdotool({ QStringLiteral("key"), QStringLiteral("ctrl+alt+space") }));
    EXPECT_TRUE(waitUntil([&] { return capture.isShown(); }, 5000));
    screenshot(QStringLiteral("20-quick-capture"));
    ASSERT_TRUE(xdotool({ QStringLiteral("key"), QStringLiteral("ctrl+alt+space") }));
    EXPECT_TRUE(waitUntil([&] { return !capture.isShown(); }, 5000)) << "pressed again, it hides";

    capture.update(false);
    EXPECT_FALSE(capture.isHeld());
}

TEST(QuickCaptureX11Test, AKeyAnotherProgramHoldsIsSaid)
{
    KeyThief thief;
    ASSERT_TRUE(thief.held());
    QuickCapture capture([](const QString&, const std::function<void(bool)>& started) { started(true); },
        [] { return DeckTheme::paperLight(); });
    capture.update(true);
    EXPECT_FALSE(capture.isHeld());
    EXPECT_EQ(capture.note(), QuickCapture::takenNote());
}
