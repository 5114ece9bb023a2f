#pragma once

#include <QString>
#include <QStringView>

#include <optional>
#include <span>
#include <utility>

namespace qh {

// The stored words of an enumeration, in declaration order.
template<class E>
using EnumWordTable = std::span<const std::pair<E, const char*>>;

template<class E>
QString enumWord(EnumWordTable<E> table, E value)
{
    for (const auto& [candidate, word] : table) {
        if (candidate == value)
            return QString::fromLatin1(word);
    }
    return QString();
}

template<class E>
std::optional<E> enumFromWord(EnumWordTable<E> table, QStringView word)
{
    for (const auto& [candidate, stored] : table) {
        if (word == QLatin1StringView(stored))
            return candidate;
    }
    return std::nullopt;
}

// Enumerations stored as words specialise this with
//   static QString encode(E);
//   static std::optional<E> decode(QStringView word);
// decode returns the fallback for an unknown word when the enumeration is tolerant,
// and nothing when an unknown word is an error.
template<class E>
struct EnumCodec;

// The codec of a stored enumeration where a word that is none of its cases is an error.
// Specialise EnumCodec<E> by deriving from it:
//     template<> struct EnumCodec<Verdict> : StrictEnumCodec<Verdict, verdictWords> {};
template<class E, const auto& Words>
struct StrictEnumCodec {
    static QString encode(E value) { return enumWord<E>(Words, value); }
    static std::optional<E> decode(QStringView word) { return enumFromWord<E>(Words, word); }
};

} // namespace qh
