/*
 * Finishes a source document that a reader has built. In finish, named() picks the title from the
 * raw text first, because the text is then replaced by a cleaned copy. The cleaned copy has no
 * carriage returns, single spaces for runs of spaces and tabs, and at most one blank line in a
 * row. Text under 41 characters fails as empty, and longer text is cut to maxCharacters graphemes.
 * readPasted builds a Paste document from its first line and sends it through finish, and lead
 * turns finished text into a short sentence run.
 */
#include "Sources/SourceReader.h"

#include "Support/Text.h"

#include <QRegularExpression>
#include <QTextBoundaryFinder>

namespace qh::SourceReader {

namespace {

const QRegularExpression& pageMarker()
{
    // Matches page markers of the form "[p. 12]", which named() removes and lead() turns into
    // spaces.
    static const QRegularExpression re(QStringLiteral(R"(\[p\. \d+\])"));
    return re;
}

const QRegularExpression& leadingHashes()
{
    static const QRegularExpression re(
        QStringLiteral(R"(^#+\s*)"), QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

const QRegularExpression& bareWord()
{
    static const QRegularExpression re(
        QStringLiteral(R"(^[\w-]+$)"), QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

// The pieces between line feeds, empty ones left out. A carriage return followed by a
// line feed is one character and no line feed, so it does not split.
QStringList lineFeedPieces(const QString& text)
{
    QStringList pieces;
    qsizetype start = 0;
    // The loop runs one step past the end so that the piece after the last line feed is also
    // appended.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool end = i == text.size();
        // Only a line feed that is not preceded by a carriage return ends a piece; any other
        // character just extends the current piece.
        if (!end && (text[i] != u'\n' || (i > 0 && text[i - 1] == u'\r')))
            continue;
        if (i > start)
            pieces.append(text.mid(start, i - start));
        start = i + 1;
    }
    return pieces;
}

// Lines trimmed of spaces and tabs, empty ones left out.
QStringList trimmedLines(const QString& text)
{
    QStringList lines;
    for (const QString& piece : lineFeedPieces(text)) {
        QString line = Text::trimmedBy(piece, Text::isSpaceOrTab);
        if (!line.isEmpty())
            lines.append(std::move(line));
    }
    return lines;
}

QString withoutHashes(QString line)
{
    return line.remove(leadingHashes());
}

// Each word's first letter in upper case, the others in lower case.
QString capitalised(const QString& text)
{
    QString result = text.toLower();
    bool wordStart = true;
    for (qsizetype i = 0; i < result.size(); ++i) {
        const QChar c = result[i];
        // Any whitespace starts a new word, so "my notes 2" becomes "My Notes 2"; a word starting
        // with a digit keeps its later letters in lower case.
        if (c.isSpace()) {
            wordStart = true;
        } else if (wordStart) {
            if (c.isLetter())
                result[i] = c.toUpper();
            wordStart = false;
        }
    }
    return result;
}

QString firstWords(const QString& collapsed, int count)
{
    return collapsed.split(u' ', Qt::SkipEmptyParts).mid(0, count).join(u' ');
}

// The UTF-16 length of the first `count` characters, or -1 when the text has no more.
qsizetype lengthOfCharacters(const QString& text, qsizetype count)
{
    // A text of at most `count` UTF-16 units cannot hold more than `count` graphemes, so it needs
    // no cut. This also skips the boundary scan.
    if (text.size() <= count)
        return -1;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    qsizetype seen = 0;
    for (qsizetype at = graphemes.toNextBoundary(); at != -1; at = graphemes.toNextBoundary()) {
        // Gives the end offset of the count-th grapheme. For "abc" with a count of 2, the
        // boundaries are 1 and 2, so the result is 2. If that boundary is the end of the text,
        // nothing lies beyond it and the result is -1.
        if (++seen == count)
            return at < text.size() ? at : -1;
    }
    return -1;
}

QString cleaned(QString text)
{
    static const QRegularExpression spaces(QStringLiteral("[ \\t]+"));
    static const QRegularExpression blankRuns(QStringLiteral("\\n{3,}"));
    text.remove(u'\r');
    text.replace(spaces, QStringLiteral(" "));
    // Three or more line feeds in a row become exactly two, which keeps paragraph breaks.
    text.replace(blankRuns, QStringLiteral("\n\n"));
    return Text::trimmedBy(text, Text::isWhiteSpace);
}

QString named(const SourceDoc& document)
{
    QString text = document.text;
    // Page markers are removed before the text is split, so a marker on its own line cannot become
    // the first line.
    const QStringList lines = trimmedLines(text.remove(pageMarker()));
    std::optional<QString> candidate;
    for (const QString& line : lines) {
        if (line.startsWith(QLatin1String("# "))) {
            candidate = line;
            break;
        }
    }
    // Only PDF and plain-text sources fall back to their first line; pastes and other kinds need a
    // "# " heading.
    if (!candidate && !lines.isEmpty()
        && (document.kind == SourceDoc::Kind::Pdf || document.kind == SourceDoc::Kind::Text))
        candidate = lines.first();

    const bool bare = bareWord().match(document.name).hasMatch();
    // A heading of up to 90 characters wins only when the file name is a bare word, or for a
    // paste, whose name is just its own first line.
    if (candidate && Text::characterCount(*candidate) <= 90
        && (bare || document.kind == SourceDoc::Kind::Paste))
        return withoutHashes(*candidate);
    if (bare) {
        static const QRegularExpression joins(QStringLiteral("[-_]+"));
        // "quarterly-report_v2" becomes "Quarterly Report V2". A name with spaces or dots fails
        // the bare-word test and is returned unchanged.
        return capitalised(QString(document.name).replace(joins, QStringLiteral(" ")));
    }
    return document.name;
}

} // namespace

Expected<SourceDoc, SourceReadError> finish(SourceDoc document)
{
    const QString name = named(document);
    QString text = cleaned(document.text);
    // The limit counts characters of the cleaned text, so whitespace that cleaning removes does
    // not help text pass.
    if (Text::characterCount(text) < 41)
        return Unexpected(SourceReadError::empty());
    // The length is recorded before any cut, so callers can see how much the truncation dropped.
    document.originalCharacterCount = Text::characterCount(text);
    const qsizetype cut = lengthOfCharacters(text, maxCharacters);
    if (cut != -1) {
        text.truncate(cut);
        document.truncated = true;
    }
    const QString collapsed = Text::collapse(name);
    // A name of 13 or more words keeps its first 12, while one of exactly 12 stays whole.
    document.name = Text::wordCount(collapsed) >= 13 ? firstWords(collapsed, 12) : collapsed;
    document.text = std::move(text);
    return document;
}

Expected<SourceDoc, SourceReadError> readPasted(const QString& text)
{
    const QStringList pieces = lineFeedPieces(text);
    // Empty text is named "Pasted text", although finish then rejects it as under 41 characters.
    QString name = Text::collapse(pieces.isEmpty() ? QStringLiteral("Pasted text") : pieces.first());
    if (Text::wordCount(name) > 8)
        name = firstWords(name, 8);
    SourceDoc document;
    document.kind = SourceDoc::Kind::Paste;
    document.name = name;
    document.text = text;
    return finish(std::move(document));
}

QString lead(const SourceDoc& document)
{
    static const QRegularExpression listMark(
        QStringLiteral(R"(^(#+|[-*•]|\d+[.)])\s*)"), QRegularExpression::UseUnicodePropertiesOption);
    QString text = document.text;
    QStringList lines = trimmedLines(text.replace(pageMarker(), QStringLiteral(" ")));
    // The first line is dropped when it repeats the document's name, so the lead does not open
    // with the title.
    if (!lines.isEmpty() && withoutHashes(lines.first()) == document.name)
        lines.removeFirst();
    QStringList kept;
    for (QString line : lines) {
        line.remove(listMark);
        // A line that held only a list mark, such as "-" or "3.", is empty after the mark is
        // removed and is skipped.
        if (line.isEmpty())
            continue;
        // Each line is closed with a period unless it already ends in "." or ":", so joined lines
        // read as separate sentences.
        if (!line.endsWith(u'.') && !line.endsWith(u':'))
            line += u'.';
        kept.append(line);
    }
    return Text::clipSentence(Text::collapse(kept.join(u' ')), 26);
}

} // namespace qh::SourceReader
