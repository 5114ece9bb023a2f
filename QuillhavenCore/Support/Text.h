#pragma once

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

class QRegularExpression;

namespace qh {

// Pure tools over card text: how much of a text a card shows and how model output is
// cleaned before it becomes a card. A word is a maximal run of characters without the
// Unicode White_Space property; a character is an extended grapheme cluster.
namespace Text {

// A regular expression that reads Unicode properties, optionally ignoring case.
QRegularExpression pattern(const char* source, bool ignoringCase = false);

// "…", where a shortened text was cut.
inline constexpr char16_t ellipsis = u'\u2026';

// The one-line form: every run of white space and line breaks becomes one space, and
// none is left at either end.
QString collapse(const QString& text);

int wordCount(QStringView text);

// At most `words` words. A text that is short enough comes back unchanged, spacing and
// line breaks included; a longer one is its first words joined with single spaces.
QString clip(const QString& text, int words);

// Like clip, but a cut text ends on its last sentence mark when that lies in its second
// half, and otherwise on "…".
QString clipSentence(const QString& text, int words);

// A title without surrounding quotes, Markdown marks or a single closing full stop.
QString tidyTitle(const QString& text);

// One line of plain text without links, web addresses, domain notes or citation markers.
QString stripLinks(const QString& text);

// Links become their labels and citation markers go; lines and other Markdown stay.
QString stripLinksKeepingMarkdown(const QString& text);

// References to cards by serial ("(c2, c5)", "[c7]", "c12's") taken out of prose.
QString stripCardRefs(const QString& text);

// The first `count` characters as the person sees them, never splitting one in two.
QString firstCharacters(const QString& text, qsizetype count);

// The bytes read as UTF-8, or nothing where they are not valid UTF-8.
std::optional<QString> strictUtf8(QByteArrayView bytes);

// Characters as the person sees them (extended grapheme clusters).
qsizetype characterCount(QStringView text);

// The UTF-16 offset at which each character starts, followed by the text's length, so a
// text of n characters gives n + 1 offsets.
QList<qsizetype> characterOffsets(QStringView text);

// Names and labels compare equal when their NFC forms are equal.
bool sameText(const QString& a, const QString& b);

bool isWhiteSpace(char32_t scalar);

// Space separators and the tab: the white space within a line.
bool isSpaceOrTab(char32_t scalar);

// Punctuation outside the supplementary planes: what labels and sentences are trimmed
// of at their ends.
bool isBmpPunctuation(char32_t scalar);

// The text without the characters at either end for which drop is true, read by
// Unicode scalar.
QString trimmedBy(QStringView text, bool (*drop)(char32_t));

} // namespace Text
} // namespace qh
