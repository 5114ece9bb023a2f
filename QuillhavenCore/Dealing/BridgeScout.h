#pragma once

#include "Support/TolerantEnum.h"

namespace qh {

// Looks for bridges between two branches of a deck.
class BridgeScout {
public:
    // How often bridges are looked for. An unknown stored word reads as rare.
    enum class Frequency {
        Off,
        Rare,
        Occasional,
    };
};

inline constexpr std::pair<BridgeScout::Frequency, const char*> bridgeFrequencyWords[] = {
    { BridgeScout::Frequency::Off, "off" },
    { BridgeScout::Frequency::Rare, "rare" },
    { BridgeScout::Frequency::Occasional, "occasional" },
};

template<>
struct EnumCodec<BridgeScout::Frequency>
    : TolerantEnumCodec<BridgeScout::Frequency, bridgeFrequencyWords, BridgeScout::Frequency::Rare> {
};

} // namespace qh
