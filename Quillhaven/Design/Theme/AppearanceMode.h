#pragma once

#include "Design/Theme/ColorScheme.h"
#include "Support/EnumCodec.h"

#include <array>

namespace qh {

// Whether the program follows the desktop's light or dark look or keeps one. Stored as
// its word.
enum class AppearanceMode {
    System,
    Light,
    Dark,
};

inline constexpr std::pair<AppearanceMode, const char*> appearanceModeWords[] = {
    { AppearanceMode::System, "system" },
    { AppearanceMode::Light, "light" },
    { AppearanceMode::Dark, "dark" },
};

template<>
inline constexpr EnumCodec<AppearanceMode> enumCodec<AppearanceMode> { appearanceModeWords };

inline constexpr std::array<AppearanceMode, 3> allAppearanceModes
    = { AppearanceMode::System, AppearanceMode::Light, AppearanceMode::Dark };

QString appearanceModeWord(AppearanceMode mode);

// The mode whose word is exactly the text (letter case counts), or nothing.
std::optional<AppearanceMode> appearanceModeFromWord(QStringView word);

// The picker label: the word with its first letter capitalised.
QString appearanceModeLabel(AppearanceMode mode);

// The colour scheme the mode asks for; none leaves it to the desktop.
std::optional<ColorScheme> colorScheme(AppearanceMode mode);

} // namespace qh
