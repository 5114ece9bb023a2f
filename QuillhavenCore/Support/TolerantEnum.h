#pragma once

#include "Support/EnumWords.h"

#include <optional>

namespace qh {

// The codec of a stored enumeration that must never make a record unreadable: a word
// that is none of its cases reads as the fallback (letter case counts, nothing is
// trimmed). A value that is not text at all stays an error, which the JSON codec
// reports before the word is looked at. Specialise EnumCodec<E> by deriving from it:
//     template<> struct EnumCodec<LinkKind> : TolerantEnumCodec<LinkKind, linkKindWords, LinkKind::User> {};
template<class E, const auto& Words, E Fallback>
struct TolerantEnumCodec {
    static constexpr E fallback = Fallback;

    static QString encode(E value) { return enumWord<E>(Words, value); }
    static std::optional<E> decode(QStringView word)
    {
        return enumFromWord<E>(Words, word).value_or(Fallback);
    }
};

} // namespace qh
