#pragma once

#include "Support/EnumCodec.h"

#include <array>

namespace qh {

// How a card opens over the table. Stored as its word; lift when nothing valid is stored.
enum class OpenStyle {
    Lift,
    Focus,
    Inline,
};

inline constexpr std::pair<OpenStyle, const char*> openStyleWords[] = {
    { OpenStyle::Lift, "lift" },
    { OpenStyle::Focus, "focus" },
    { OpenStyle::Inline, "inline" },
};

template<>
inline constexpr EnumCodec<OpenStyle> enumCodec<OpenStyle> { openStyleWords };

inline constexpr std::array<OpenStyle, 3> allOpenStyles
    = { OpenStyle::Lift, OpenStyle::Focus, OpenStyle::Inline };

QString openStyleWord(OpenStyle value);

// The case whose word is exactly the text (letter case counts), or nothing.
std::optional<OpenStyle> openStyleFromWord(QStringView word);

// The picker label: the word with its first letter capitalised.
QString openStyleLabel(OpenStyle value);

} // namespace qh
