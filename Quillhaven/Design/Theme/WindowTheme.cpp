/*
 * Picks light or dark from the appearance setting and the desktop, builds the deck theme with it,
 * and chooses the scheme the window requests.
 */
#include "Design/Theme/WindowTheme.h"

namespace qh {

bool WindowTheme::darkness(AppearanceMode appearance, bool desktopDark)
{
    switch (appearance) {
    case AppearanceMode::Dark:
        return true;
    case AppearanceMode::Light:
        return false;
    case AppearanceMode::System:
        break;
    }
    return desktopDark;
}

WindowTheme WindowTheme::make(ThemeID id, AppearanceMode appearance, bool desktopDark)
{
    WindowTheme window;
    window.theme = DeckTheme::make(id, darkness(appearance, desktopDark));
    // Midnight requests dark even under a light appearance, so the window chrome matches its
    // always-dark palette.
    window.colorScheme
        = id == ThemeID::Midnight ? std::optional(ColorScheme::Dark) : qh::colorScheme(appearance);
    return window;
}

} // namespace qh
