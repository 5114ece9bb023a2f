#pragma once

#include "Design/Theme/WindowTheme.h"

namespace qh {

class Preferences;

// The look of the program's windows from the look settings and the desktop's darkness.
namespace ShellLook {

WindowTheme windowTheme(const Preferences& prefs, bool desktopDark);

} // namespace ShellLook
} // namespace qh
