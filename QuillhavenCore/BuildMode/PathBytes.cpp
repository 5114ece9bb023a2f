/*
 * Converts file-name bytes to text and back without loss. Well-formed UTF-8 decodes as usual, and
 * every other byte becomes one private code point, `escapeBase` plus the byte. `bytes` turns those
 * code points back into their single bytes.
 */
#include "BuildMode/PathBytes.h"

#include <algorithm>

namespace qh {

namespace {

// Bytes below 0x80 always decode as themselves, so escapes only ever fall in
// `escapeFirst`..`escapeLast`.
constexpr char32_t escapeBase = 0x10FE00;
constexpr char32_t escapeFirst = 0x10FE80;
constexpr char32_t escapeLast = 0x10FEFF;

// The length of the well-formed UTF-8 sequence at `at`, or 0.
qsizetype sequenceLength(const QByteArray& bytes, qsizetype at, char32_t& code)
{
    const auto byte = [&](qsizetype i) { return uchar(bytes.at(i)); };
    const uchar lead = byte(at);
    if (lead < 0x80) {
        code = lead;
        return 1;
    }
    qsizetype length = 0;
    char32_t minimum = 0;
    // The lead byte's top bits give the sequence length and the payload bits it adds.
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        code = lead & 0x1F;
        minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        code = lead & 0x0F;
        minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        code = lead & 0x07;
        minimum = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the bytes is not well formed.
    if (at + length > bytes.size())
        return 0;
    for (qsizetype i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (byte(at + i) & 0x3F);
    }
    // Overlong forms (C0 80 decodes to 0, below the minimum 0x80), values above U+10FFFF and
    // surrogates are refused, and their bytes are escaped one by one.
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

} // namespace

QString PathBytes::text(const QByteArray& bytes)
{
    QString text;
    text.reserve(bytes.size());
    qsizetype at = 0;
    while (at < bytes.size()) {
        char32_t code = 0;
        const qsizetype length = sequenceLength(bytes, at, code);
        // A real character inside the escape range is escaped byte by byte too, so `bytes` can't
        // mistake it for an escape.
        if (length > 0 && (code < escapeFirst || code > escapeLast)) {
            const char32_t one[] = { code };
            text += QString::fromUcs4(one, 1);
            at += length;
            continue;
        }
        // A byte outside UTF-8, or one of a character that would read as an escape.
        const qsizetype count = length > 0 ? length : 1;
        for (qsizetype i = 0; i < count; ++i) {
            const char32_t escaped[] = { escapeBase + uchar(bytes.at(at + i)) };
            text += QString::fromUcs4(escaped, 1);
        }
        at += count;
    }
    return text;
}

QByteArray PathBytes::bytes(const QString& text)
{
    // U+10FE80..U+10FEFF in UTF-16: the high surrogate 0xDBFF and a low one from 0xDE80.
    const bool escaped = std::any_of(
        text.cbegin(), text.cend(), [](QChar c) { return c.unicode() >= 0xDE80 && c.unicode() <= 0xDEFF; });
    // No low surrogate of the escape range means no escapes, so plain UTF-8 is the whole answer.
    if (!escaped)
        return text.toUtf8();
    QByteArray bytes;
    bytes.reserve(text.size());
    for (const char32_t code : text.toUcs4()) {
        if (code >= escapeFirst && code <= escapeLast) {
            // Subtracting the base gives back the original byte.
            bytes.append(char(code - escapeBase));
            continue;
        }
        const char32_t one[] = { code };
        bytes += QString::fromUcs4(one, 1).toUtf8();
    }
    return bytes;
}

} // namespace qh
