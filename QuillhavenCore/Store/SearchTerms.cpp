#include "Store/SearchTerms.h"

#include "Sources/EchoFinder.h"

#include <QStringList>
#include <QTextBoundaryFinder>

namespace qh::SearchTerms {

namespace {

QString quoted(const QString& token)
{
    QString escaped = token;
    escaped.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

// The index holds words as they were written, so a typed word finds only the forms asked
// for: its token (which may have lost a final "s") and the word with its regular plurals.
// Which plural a word takes is not guessed: "status" asks for "statu", "status" and
// "statuses"; "box" for "box", "boxs" and "boxes".
QString term(const QString& word, const QString& token)
{
    QStringList forms { token, word };
    if (!word.endsWith(QLatin1Char('s')))
        forms.append(word + QLatin1Char('s'));
    forms.append(word + QLatin1String("es"));
    forms.removeDuplicates();
    for (QString& form : forms)
        form = quoted(form);
    return QLatin1Char('(') + forms.join(QLatin1String(" OR ")) + QLatin1Char(')');
}

} // namespace

QString matchExpression(const QString& text)
{
    // Word by word, so that each token is known with the word it was made from.
    const QString lower = text.toLower();
    QStringList terms;
    QTextBoundaryFinder words(QTextBoundaryFinder::Word, lower);
    qsizetype start = 0;
    for (qsizetype end = words.toNextBoundary(); end != -1 && terms.size() < maximumTerms;
         start = end, end = words.toNextBoundary()) {
        const QString word = lower.mid(start, end - start);
        const QStringList tokens = EchoFinder::tokens(word);
        for (const QString& token : tokens) {
            if (terms.size() < maximumTerms)
                terms.append(term(tokens.size() == 1 ? word : token, token));
        }
    }
    return terms.join(QLatin1String(" AND "));
}

QString likePattern(const QString& text)
{
    QString escaped = text;
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    escaped.replace(QLatin1Char('%'), QLatin1String("\\%"));
    escaped.replace(QLatin1Char('_'), QLatin1String("\\_"));
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}

} // namespace qh::SearchTerms
