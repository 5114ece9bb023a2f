/*
 * Converts appearance modes to and from their stored words through the shared enum codec and makes
 * picker labels from those words. colorScheme maps a mode to the scheme it forces.
 */
#include "Design/Theme/AppearanceMode.h"

#include "Design/Theme/WordLabel.h"

namespace qh {

QString appearanceModeWord(AppearanceMode mode)
{
    return enumCodec<AppearanceMode>.encode(mode);
}

std::optional<AppearanceMode> appearanceModeFromWord(QStringView word)
{
    return enumCodec<AppearanceMode>.exact(word);
}

QString appearanceModeLabel(AppearanceMode mode)
{
    return wordLabel(appearanceModeWord(mode));
}

std::optional<ColorScheme> colorScheme(AppearanceMode mode)
{
    switch (mode) {
    case AppearanceMode::Light:
        return ColorScheme::Light;
    case AppearanceMode::Dark:
        return ColorScheme::Dark;
    case AppearanceMode::System:
        // System breaks out of the switch, as would any value outside the enum, so both reach the
        // empty result.
        break;
    }
    return std::nullopt;
}

} // namespace qh
