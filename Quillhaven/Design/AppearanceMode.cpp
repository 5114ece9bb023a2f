/*
 * Converts AppearanceMode to and from its stored word through the appearanceModeWords table,
 * builds a display label from that word, and maps Light and Dark to a fixed colour scheme.
 */
#include "Design/AppearanceMode.h"

namespace qh {

QString appearanceModeWord(AppearanceMode mode)
{
    return enumWord<AppearanceMode>(appearanceModeWords, mode);
}

std::optional<AppearanceMode> appearanceModeFromWord(QStringView word)
{
    return enumFromWord<AppearanceMode>(appearanceModeWords, word);
}

QString appearanceModeLabel(AppearanceMode mode)
{
    QString word = appearanceModeWord(mode);
    // Only the first character is upper-cased; an empty word is returned unchanged.
    if (!word.isEmpty())
        word[0] = word[0].toUpper();
    return word;
}

std::optional<ColorScheme> colorScheme(AppearanceMode mode)
{
    switch (mode) {
    case AppearanceMode::Light:
        return ColorScheme::Light;
    case AppearanceMode::Dark:
        return ColorScheme::Dark;
    case AppearanceMode::System:
        break;
    }
    // System, and any value outside the listed cases, gives nullopt.
    return std::nullopt;
}

} // namespace qh
