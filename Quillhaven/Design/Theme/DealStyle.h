#pragma once

#include "Support/EnumCodec.h"

#include <array>

namespace qh {

// How newly dealt cards enter the table. Stored as its word; when nothing valid is
// stored the preferences load dealer (the second case, not the first).
enum class DealStyle {
    Gentle,
    Dealer,
    Pop,
    Toss,
    Type,
    Instant,
};

inline constexpr std::pair<DealStyle, const char*> dealStyleWords[] = {
    { DealStyle::Gentle, "gentle" },
    { DealStyle::Dealer, "dealer" },
    { DealStyle::Pop, "pop" },
    { DealStyle::Toss, "toss" },
    { DealStyle::Type, "type" },
    { DealStyle::Instant, "instant" },
};

template<>
inline constexpr EnumCodec<DealStyle> enumCodec<DealStyle> { dealStyleWords };

inline constexpr std::array<DealStyle, 6> allDealStyles = { DealStyle::Gentle, DealStyle::Dealer,
    DealStyle::Pop, DealStyle::Toss, DealStyle::Type, DealStyle::Instant };

QString dealStyleWord(DealStyle value);

// The case whose word is exactly the text (letter case counts), or nothing.
std::optional<DealStyle> dealStyleFromWord(QStringView word);

// The picker label: the word with its first letter capitalised.
QString dealStyleLabel(DealStyle value);

// The style a card's entrance is drawn with: with Reduce Motion on, every style but
// instant is gentle. The stored setting does not change.
DealStyle shownDealStyle(DealStyle stored, bool reduceMotion);

} // namespace qh
