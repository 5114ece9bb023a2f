/*
 * Falls back to the Paper theme and the System appearance when a stored word doesn't parse.
 */
#include "Shell/ShellLook.h"

#include "App/Preferences.h"

namespace qh::ShellLook {

WindowTheme windowTheme(const Preferences& prefs, bool desktopDark)
{
    return WindowTheme::make(themeIDFromWord(prefs.theme()).value_or(ThemeID::Paper),
        appearanceModeFromWord(prefs.appearance()).value_or(AppearanceMode::System), desktopDark);
}

} // namespace qh::ShellLook
