#pragma once

#include "Support/EnumCodec.h"

#include <array>

namespace qh {

// How the connectors between cards are drawn. Stored as its word; ink when nothing
// valid is stored. none is a real choice: no connectors.
enum class ConnectionStyle {
    Ink,
    Pencil,
    Straight,
    Thread,
    Minimal,
    None,
};

inline constexpr std::pair<ConnectionStyle, const char*> connectionStyleWords[] = {
    { ConnectionStyle::Ink, "ink" },
    { ConnectionStyle::Pencil, "pencil" },
    { ConnectionStyle::Straight, "straight" },
    { ConnectionStyle::Thread, "thread" },
    { ConnectionStyle::Minimal, "minimal" },
    { ConnectionStyle::None, "none" },
};

template<>
inline constexpr EnumCodec<ConnectionStyle> enumCodec<ConnectionStyle> { connectionStyleWords };

inline constexpr std::array<ConnectionStyle, 6> allConnectionStyles
    = { ConnectionStyle::Ink, ConnectionStyle::Pencil, ConnectionStyle::Straight, ConnectionStyle::Thread,
          ConnectionStyle::Minimal, ConnectionStyle::None };

QString connectionStyleWord(ConnectionStyle value);

// The case whose word is exactly the text (letter case counts), or nothing.
std::optional<ConnectionStyle> connectionStyleFromWord(QStringView word);

// The picker label: the word with its first letter capitalised.
QString connectionStyleLabel(ConnectionStyle value);

} // namespace qh
