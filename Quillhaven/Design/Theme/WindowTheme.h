#pragma once

#include "Design/Theme/AppearanceMode.h"
#include "Design/Theme/ColorScheme.h"
#include "Design/Theme/DeckTheme.h"

namespace qh {

// What a window draws with, made from the look settings and the desktop's darkness:
// the theme, and the colour scheme the window asks for (dark whenever the theme is
// midnight, else the appearance setting's own; none leaves it to the desktop).
struct WindowTheme {
    DeckTheme theme;
    std::optional<ColorScheme> colorScheme;

    // Dark when the appearance is dark, light when it is light, and the desktop's
    // darkness when it follows the system.
    static bool darkness(AppearanceMode appearance, bool desktopDark);

    static WindowTheme make(ThemeID id, AppearanceMode appearance, bool desktopDark);
};

} // namespace qh
