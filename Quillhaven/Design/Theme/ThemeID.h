#pragma once

#include "Support/EnumCodec.h"

#include <array>

namespace qh {

// Which theme the person chose. Stored as its word.
enum class ThemeID {
    Paper,
    Midnight,
    Index,
    Print,
    Play,
};

inline constexpr std::pair<ThemeID, const char*> themeIDWords[] = {
    { ThemeID::Paper, "paper" },
    { ThemeID::Midnight, "midnight" },
    { ThemeID::Index, "index" },
    { ThemeID::Print, "print" },
    { ThemeID::Play, "play" },
};

template<>
inline constexpr EnumCodec<ThemeID> enumCodec<ThemeID> { themeIDWords };

inline constexpr std::array<ThemeID, 5> allThemeIDs
    = { ThemeID::Paper, ThemeID::Midnight, ThemeID::Index, ThemeID::Print, ThemeID::Play };

QString themeIDWord(ThemeID id);

// The theme whose word is exactly the text (letter case counts), or nothing.
std::optional<ThemeID> themeIDFromWord(QStringView word);

// The name the theme pickers show: "Oat", "Dark Roast", "Kraft", "Crema", "Tasting".
QString themeIDLabel(ThemeID id);

} // namespace qh
