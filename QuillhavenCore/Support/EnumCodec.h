#pragma once

#include <QLatin1StringView>
#include <QString>
#include <QStringView>

#include <cstddef>
#include <optional>
#include <span>
#include <utility>

namespace qh {

// The words an enumeration is stored as, one per case, and how a word that is none of
// them reads: as nothing (an error for the JSON codec), as a fixed fallback case, or
// through a loose reading of its own. Files rely on the words, so they never change.
//
// Each stored enumeration declares its codec once, next to its table of words:
//     inline constexpr std::pair<LinkKind, const char*> linkKindWords[] = { ... };
//     template<>
//     inline constexpr EnumCodec<LinkKind> enumCodec<LinkKind> { linkKindWords, LinkKind::User };
// Letter case counts and nothing is trimmed; a case missing from the table encodes as
// the empty text.
template<class E>
class EnumCodec {
public:
    using Entry = std::pair<E, const char*>;
    using LooseReading = E (*)(QStringView);

    // No words: an enumeration that is not stored.
    constexpr EnumCodec() = default;
    // Strict: a word that is none of the table's reads as nothing.
    template<std::size_t N>
    constexpr EnumCodec(const Entry (&words)[N])
        : m_words(words)
    {
    }
    // Tolerant: a word that is none of the table's reads as the fallback.
    template<std::size_t N>
    constexpr EnumCodec(const Entry (&words)[N], E fallback)
        : m_words(words)
        , m_fallback(fallback)
    {
    }
    // Loose: a word that is none of the table's reads as `loose` maps it.
    template<std::size_t N>
    constexpr EnumCodec(const Entry (&words)[N], LooseReading loose)
        : m_words(words)
        , m_loose(loose)
    {
    }

    constexpr std::span<const Entry> words() const { return m_words; }
    constexpr std::optional<E> fallback() const { return m_fallback; }

    QString encode(E value) const
    {
        for (const auto& [candidate, word] : m_words) {
            if (candidate == value)
                return QString::fromLatin1(word);
        }
        return QString();
    }

    // The case whose word is exactly `word`, or nothing; never the fallback.
    std::optional<E> exact(QStringView word) const
    {
        for (const auto& [candidate, stored] : m_words) {
            if (word == QLatin1StringView(stored))
                return candidate;
        }
        return std::nullopt;
    }

    // The case a stored word reads as: its own, else the fallback or the loose reading;
    // nothing when the codec is strict.
    std::optional<E> decode(QStringView word) const
    {
        if (auto found = exact(word))
            return found;
        if (m_loose)
            return m_loose(word);
        return m_fallback;
    }

private:
    std::span<const Entry> m_words;
    std::optional<E> m_fallback;
    LooseReading m_loose = nullptr;
};

// The codec of each stored enumeration, specialised next to it (see above). An
// enumeration left with this empty one is not stored.
template<class E>
inline constexpr EnumCodec<E> enumCodec {};

} // namespace qh
