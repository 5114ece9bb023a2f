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

qsizetype characterCount(const QString& token)
{
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, token);
    qsizetype count = 0;
    while (graphemes.toNextBoundary() != -1)
        ++count;
    return count;
}

// The tokenizer cuts the final "s" from words of five or more characters, so a token of
// four or more may stand for itself or for itself plus "s".
QString term(const QString& token)
{
    if (characterCount(token) < 4)
        return quoted(token);
    return QStringLiteral("(%1 OR %2)").arg(quoted(token), quoted(token + QLatin1Char('s')));
}

} // namespace

QString matchExpression(const QString& text)
{
    const QStringList tokens = EchoFinder::tokens(text).mid(0, maximumTerms);
    QStringList terms;
    terms.reserve(tokens.size());
    for (const QString& token : tokens)
        terms.append(term(token));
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
