#pragma once

#include "Support/EnumCodec.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>

namespace qh::test {

// An enumeration's stored words, written out case by case: files hold these words, so
// the table here catches a word that changed or a case left without one. Each word
// encodes from its case and reads back as it; a near miss (capitals, a space before,
// a plural, nothing, a stranger) is no word of the enumeration and reads as
// `unknownReadsAs`: the fallback of a tolerant codec, nothing for a strict one.
template<class E>
void expectStoredWords(
    std::initializer_list<std::pair<E, const char*>> expected, std::optional<E> unknownReadsAs)
{
    const EnumCodec<E>& codec = enumCodec<E>;
    EXPECT_EQ(codec.words().size(), expected.size());
    EXPECT_EQ(codec.fallback(), unknownReadsAs);
    for (const auto& [value, word] : expected) {
        SCOPED_TRACE(word);
        const QString text = QString::fromLatin1(word);
        EXPECT_EQ(codec.encode(value), text);
        EXPECT_EQ(codec.exact(text), value);
        EXPECT_EQ(codec.decode(text), value);
    }
    const QString first = QString::fromLatin1(expected.begin()->second);
    for (const QString& word : { first.toUpper(), QLatin1Char(' ') + first, first + QLatin1Char('s'),
             QString(), QStringLiteral("unknown") }) {
        SCOPED_TRACE(word.toStdString());
        EXPECT_EQ(codec.exact(word), std::nullopt);
        EXPECT_EQ(codec.decode(word), unknownReadsAs);
    }
}

} // namespace qh::test
