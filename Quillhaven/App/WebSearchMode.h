#pragma once

#include "Support/EnumCodec.h"

#include <QList>
#include <QString>

namespace qh {

// When model requests search the web.
enum class WebSearchMode {
    Off,
    OnDemand,
    Always,
};

inline constexpr std::pair<WebSearchMode, const char*> webSearchModeWords[] = {
    { WebSearchMode::Off, "off" },
    { WebSearchMode::OnDemand, "onDemand" },
    { WebSearchMode::Always, "always" },
};

template<>
inline constexpr EnumCodec<WebSearchMode> enumCodec<WebSearchMode> { webSearchModeWords };

// Every mode, in the order the settings list them.
QList<WebSearchMode> allWebSearchModes();

// The stored word ("onDemand"), also the mode's identity.
QString webSearchModeWord(WebSearchMode mode);

// The label the person reads: "Off", "When I ask", "Every card".
QString webSearchModeName(WebSearchMode mode);

} // namespace qh
