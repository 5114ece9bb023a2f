#pragma once

#include <QByteArray>

namespace qh {

// Whether the desktop blends translucent windows. On X11 that takes a compositing
// manager, which owns the selection "_NET_WM_CM_S<screen>"; without one, a window's
// clear pixels show black. Other platforms are taken to composite.
namespace Compositing {

bool active();

// The screen number an X11 display name selects: "host:display.screen", 0 when it
// names none or cannot be read.
int screenOfDisplay(const QByteArray& display);

} // namespace Compositing
} // namespace qh
