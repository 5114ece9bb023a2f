/*
 * Tells whether translucent windows will blend on this desktop. On an X11 connection it asks the
 * server whether any client owns the compositing manager's selection for the display's screen.
 * Without an X11 connection it answers yes.
 */
#include "Desktop/Compositing.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace qh {

int Compositing::screenOfDisplay(const QByteArray& display)
{
    // The screen follows the last colon and a dot: ":0.1" gives 1, ":0" gives 0, and "host:0.x"
    // fails to read and gives 0.
    const qsizetype colon = display.lastIndexOf(':');
    if (colon < 0)
        return 0;
    const qsizetype dot = display.indexOf('.', colon);
    if (dot < 0)
        return 0;
    bool ok = false;
    const int screen = display.mid(dot + 1).toInt(&ok);
    return ok && screen >= 0 ? screen : 0;
}

bool Compositing::active()
{
    // Only Qt's xcb platform hands out an X11 connection. Any other platform gets `true` below.
    auto* x11 = qGuiApp && QGuiApplication::platformName() == u"xcb"
        ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>()
        : nullptr;
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c)
        return true;
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screenOfDisplay(qgetenv("DISPLAY")));
    // The 1 asks only for an existing name. The reply is malloc'd by xcb, so it is freed with
    // `std::free`.
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, uint16_t(name.size()), name.constData()), nullptr),
        &std::free);
    // Only existing names are asked for: none means no manager ever claimed one.
    if (!atom || atom->atom == XCB_ATOM_NONE)
        return false;
    const std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> owner(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom->atom), nullptr), &std::free);
    // A failed request counts as not compositing.
    return owner && owner->owner != XCB_NONE;
}

} // namespace qh
