/*
 * Maps card kinds to and from their words. Exact reads and writes go through the enum codec. Loose
 * reads first lower-case the text and trim spaces and tabs, then try the exact kind words, then
 * the synonym table, and fall back on Idea.
 */
#include "Model/CardKind.h"

namespace qh {

namespace {

// Checked only after the exact kind words, in table order. Every entry is lower case, because the
// input is lowered before matching.
constexpr std::pair<const char*, CardKind> synonyms[] = {
    { "insight", CardKind::Realization },
    { "reframe", CardKind::Realization },
    { "aha", CardKind::Realization },
    { "objection", CardKind::Counterpoint },
    { "counter", CardKind::Counterpoint },
    { "challenge", CardKind::Counterpoint },
    { "risk", CardKind::Counterpoint },
    { "example", CardKind::Evidence },
    { "precedent", CardKind::Evidence },
    { "fact", CardKind::Evidence },
    { "data", CardKind::Evidence },
    { "limit", CardKind::Constraint },
    { "rule", CardKind::Constraint },
    { "commitment", CardKind::Decision },
    { "proposal", CardKind::Decision },
    { "action", CardKind::Decision },
};

// Space separators and the tab; line breaks deliberately stay.
bool isTrimmedSpace(QChar c)
{
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

QStringView trimSpaces(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isTrimmedSpace(text[begin]))
        ++begin;
    while (end > begin && isTrimmedSpace(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}

} // namespace

QString cardKindWord(CardKind kind)
{
    return enumCodec<CardKind>.encode(kind);
}

std::optional<CardKind> cardKindFromWord(QStringView word)
{
    return enumCodec<CardKind>.exact(word);
}

CardKind cardKindFromLoose(QStringView text)
{
    // The view made on the next line points into this local string, so the string must stay alive
    // for as long as the view is used.
    const QString lowered = text.toString().toLower();
    const QStringView word = trimSpaces(lowered);
    if (const auto exact = cardKindFromWord(word))
        return *exact;
    for (const auto& [synonym, kind] : synonyms) {
        if (word == QLatin1StringView(synonym))
            return kind;
    }
    // Example: " Risk\n" loses its leading space but keeps its line break, so "risk\n" matches
    // nothing and becomes an idea.
    return CardKind::Idea;
}

} // namespace qh
