#include "Sources/EchoFinder.h"

#include <QTextBoundaryFinder>

namespace qh::EchoFinder {

namespace {

// Characters as a person counts them: grapheme clusters, not UTF-16 units.
qsizetype characterCount(QStringView word)
{
    bool simple = true;
    for (QChar c : word) {
        if (c.unicode() >= 0x300) {
            simple = false;
            break;
        }
    }
    if (simple)
        return word.size();
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, word.data(), word.size());
    qsizetype count = 0;
    while (graphemes.toNextBoundary() != -1)
        ++count;
    return count;
}

// Letters of Latin script all lie below U+0300; a short word with anything beyond is kept.
bool hasScalarBeyondLatin(QStringView word)
{
    for (QChar c : word) {
        if (c.unicode() > 0x2FF)
            return true;
    }
    return false;
}

// Spaces and punctuation come out of the word boundaries as segments too; a word has
// at least one letter or digit.
bool isWord(QStringView segment)
{
    for (QChar c : segment) {
        if (c.isLetterOrNumber() || c.isSurrogate())
            return true;
    }
    return false;
}

} // namespace

const QSet<QString>& stopWords()
{
    static const QSet<QString> words = [] {
        QSet<QString> set;
        for (const char* word : { "the", "a", "an", "and", "or", "but", "of", "to", "in", "on", "for", "with",
                 "is", "are", "be", "it", "that", "this", "you", "your", "they", "their", "as", "at", "by",
                 "from", "if", "not", "can", "will", "what", "when", "how", "why", "who", "more", "than",
                 "into", "about", "just", "only", "do", "does", "make", "makes", "so", "its", "was", "were",
                 "have", "has", "might", "may", "could", "would", "should", "one", "all", "no", "instead" })
            set.insert(QString::fromLatin1(word));
        return set;
    }();
    return words;
}

QStringList tokens(const QString& text)
{
    const QString lower = text.toLower();
    const QSet<QString>& stop = stopWords();
    QStringList result;
    QTextBoundaryFinder words(QTextBoundaryFinder::Word, lower);
    qsizetype start = 0;
    for (qsizetype end = words.toNextBoundary(); end != -1; start = end, end = words.toNextBoundary()) {
        const QStringView segment = QStringView(lower).mid(start, end - start);
        if (segment.isEmpty() || !isWord(segment))
            continue;
        const qsizetype length = characterCount(segment);
        if (length <= 2 && !hasScalarBeyondLatin(segment))
            continue;
        QString token = segment.toString();
        if (stop.contains(token))
            continue;
        if (length >= 5 && token.endsWith(QLatin1Char('s')))
            token.chop(1);
        result.append(token);
    }
    return result;
}

} // namespace qh::EchoFinder
