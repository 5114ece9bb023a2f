/*
 * Grabs one key combination on the X11 root window, so the server delivers it to this program
 * whatever window has the focus. `grab` finds the key's code and the modifier bit that Num Lock
 * sets, then grabs the combination once for each state of Caps Lock and Num Lock, and undoes the
 * grabs already made if any grab fails. Once grabbed, a native event filter watches for the press
 * and emits `pressed` from the event loop. `release`, also called by the destructor, ungrabs the
 * same masks and removes the filter.
 */
#include "Desktop/X11HotKey.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTimer>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <cstdlib>
#include <memory>

namespace qh {

namespace {

constexpr uint32_t numLockKeysym = 0xff7f; // XK_Num_Lock

// Returns null unless Qt runs on xcb with a connection to hand out.
xcb_connection_t* connection()
{
    // Other platforms may answer for X11 too (offscreen does) without a connection of
    // their own to hand out.
    auto* x11 = qGuiApp && QGuiApplication::platformName() == u"xcb"
        ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>()
        : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// xcb hands out replies allocated with malloc, so they are freed with `std::free`.
struct FreeDeleter {
    void operator()(void* pointer) const { std::free(pointer); }
};
template<class T>
using Reply = std::unique_ptr<T, FreeDeleter>;

// The modifier bit Num Lock sets on this keyboard; 0 when it has none.
uint16_t numLockMask(xcb_connection_t* c, xcb_key_symbols_t* symbols)
{
    // The keycodes come as a list ended by `XCB_NO_SYMBOL`.
    const Reply<xcb_keycode_t> numLock(xcb_key_symbols_get_keycode(symbols, numLockKeysym));
    const Reply<xcb_get_modifier_mapping_reply_t> mapping(
        xcb_get_modifier_mapping_reply(c, xcb_get_modifier_mapping(c), nullptr));
    if (!numLock || !mapping)
        return 0;
    const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(mapping.get());
    const int perModifier = mapping->keycodes_per_modifier;
    // The mapping has eight rows, one per modifier, each with `keycodes_per_modifier` codes. The
    // first row holding any Num Lock keycode gives the bit; for example, row 4 gives 0x10.
    for (int modifier = 0; modifier < 8; ++modifier) {
        for (int i = 0; i < perModifier; ++i) {
            for (const xcb_keycode_t* code = numLock.get(); *code != XCB_NO_SYMBOL; ++code) {
                if (codes[modifier * perModifier + i] == *code)
                    return uint16_t(1u << modifier);
            }
        }
    }
    return 0;
}

} // namespace

X11HotKey::X11HotKey(uint32_t keysym, uint16_t modifiers, QObject* parent)
    : QObject(parent)
    , m_keysym(keysym)
    , m_modifiers(modifiers)
{
}

X11HotKey::~X11HotKey()
{
    release();
}

X11HotKey::Result X11HotKey::grab()
{
    // Grabbing again while grabbed does nothing.
    if (m_grabbed)
        return Result::Grabbed;
    xcb_connection_t* c = connection();
    if (!c)
        return Result::Unavailable;
    // The root window of the first screen is used.
    m_root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(c);
    {
        const Reply<xcb_keycode_t> codes(xcb_key_symbols_get_keycode(symbols, m_keysym));
        // Only the first keycode for the keysym is grabbed.
        m_keycode = codes ? codes.get()[0] : 0;
    }
    m_numLock = numLockMask(c, symbols);
    xcb_key_symbols_free(symbols);
    if (m_keycode == 0)
        return Result::Unavailable;

    // The combination with neither lock, Caps, Num, and both.
    const uint16_t locks[] = { 0, XCB_MOD_MASK_LOCK, m_numLock, uint16_t(XCB_MOD_MASK_LOCK | m_numLock) };
    QList<uint16_t> held;
    bool taken = false;
    for (uint16_t lock : locks) {
        const uint16_t mask = m_modifiers | lock;
        // When Num Lock has no bit, the last two masks repeat the first two and are skipped, so no
        // mask is grabbed twice.
        if (held.contains(mask))
            continue;
        // A checked request waits for the server's answer. Any error is counted as the key being
        // held by another program.
        const Reply<xcb_generic_error_t> error(xcb_request_check(c,
            xcb_grab_key_checked(c, 1, m_root, mask, m_keycode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC)));
        if (error) {
            taken = true;
            break;
        }
        held.append(mask);
    }
    if (taken) {
        // The masks already grabbed are ungrabbed, so a failed attempt leaves nothing held.
        for (uint16_t mask : std::as_const(held))
            xcb_ungrab_key(c, m_keycode, m_root, mask);
        xcb_flush(c);
        return Result::Taken;
    }
    m_grabbed = true;
    // The filter is installed only after every grab succeeded.
    QCoreApplication::instance()->installNativeEventFilter(this);
    return Result::Grabbed;
}

void X11HotKey::release()
{
    if (!m_grabbed)
        return;
    // The flag is cleared first, so a second call returns at once.
    m_grabbed = false;
    // During shutdown the application object may already be gone.
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
    // All four masks are ungrabbed, including any repeats.
    if (xcb_connection_t* c = connection()) {
        const uint16_t locks[] = { 0, XCB_MOD_MASK_LOCK, m_numLock, uint16_t(XCB_MOD_MASK_LOCK | m_numLock) };
        for (uint16_t lock : locks)
            xcb_ungrab_key(c, m_keycode, m_root, m_modifiers | lock);
        xcb_flush(c);
    }
}

bool X11HotKey::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit only marks an event sent by another client, so it is masked off.
    if ((event->response_type & 0x7f) != XCB_KEY_PRESS)
        return false;
    const auto* press = static_cast<const xcb_key_press_event_t*>(message);
    // Lock bits are ignored: a press with Caps Lock on still matches the bare modifiers.
    const uint16_t locks = XCB_MOD_MASK_LOCK | m_numLock;
    if (press->detail != m_keycode || press->event != m_root || (press->state & ~locks) != m_modifiers)
        return false;
    // Left to Qt as well, which takes the press's time as the latest user action, so the
    // window shown for it may take the focus.
    const quint32 time = press->time;
    // Emitted from the event loop, so listeners don't run inside the native filter.
    QTimer::singleShot(0, this, [this, time] { Q_EMIT pressed(time); });
    return false;
}

} // namespace qh
