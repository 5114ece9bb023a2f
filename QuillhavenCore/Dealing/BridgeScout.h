#pragma once

#include "Model/Project.h"
#include "Support/EnumCodec.h"

#include <optional>

namespace qh {

// Decides when to look for a bridge between two branches of a deck, and which cards
// the model is shown. Pure; any thread.
class BridgeScout {
public:
    // How often bridges are looked for. An unknown stored word reads as rare.
    enum class Frequency {
        Off,
        Rare,
        Occasional,
    };

    // Nothing while it is not time to look: frequency off, too few cards (unless
    // ignoreSize), too few serials since the last check or the last bridge, or eligible
    // cards (branch >= 0, depth >= 2, not a bridge, synthesis or build card) on fewer than
    // two branches. Otherwise up to four cards per branch, leaves first, newest first.
    static std::optional<QList<Card>> candidates(
        const Project& project, Frequency frequency, bool ignoreSize);
    // Whether the frequency, the deck's size and its serials let candidates() look at the
    // cards at all: a few comparisons, where looking walks every card.
    static bool mayLook(const Project& project, Frequency frequency, bool ignoreSize);

    // "c12|c3": the two cards' references in text order, whichever card comes first.
    static QString pairKey(const Card& a, const Card& b);
};

inline constexpr std::pair<BridgeScout::Frequency, const char*> bridgeFrequencyWords[] = {
    { BridgeScout::Frequency::Off, "off" },
    { BridgeScout::Frequency::Rare, "rare" },
    { BridgeScout::Frequency::Occasional, "occasional" },
};

template<>
inline constexpr EnumCodec<BridgeScout::Frequency> enumCodec<BridgeScout::Frequency> { bridgeFrequencyWords,
    BridgeScout::Frequency::Rare };

} // namespace qh
