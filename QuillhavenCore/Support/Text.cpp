/*
 * Cleans and measures prose. It splits and rejoins text on whitespace, clips it to a word count,
 * tidies titles, and strips links, citation markers and card references. The cleanups use regular
 * expressions that pattern builds once and keeps in function-local statics. They are applied one
 * after another through replaced, which copies the text between matches and inserts what a
 * callback returns for each match. Lengths and clip points are measured in grapheme clusters, and
 * trimming steps over whole scalars so surrogate pairs are never split.
 */
#include "Support/Text.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QTextBoundaryFinder>

namespace qh::Text {

QRegularExpression pattern(const char* source, bool ignoringCase)
{
    // Unicode properties make \s, \d and \b cover non-ASCII text, and source is read as UTF-8.
    QRegularExpression::PatternOptions options = QRegularExpression::UseUnicodePropertiesOption;
    if (ignoringCase)
        options |= QRegularExpression::CaseInsensitiveOption;
    return QRegularExpression(QString::fromUtf8(source), options);
}

namespace {

const QRegularExpression& markdownLink()
{
    // Captures the label and the http or https target of [label](target). The label must not be
    // empty, and the target ends at the first ')'.
    static const QRegularExpression re = pattern(R"(\[([^\]]+)\]\((https?://[^)]+)\))");
    return re;
}

const QRegularExpression& bareAddress()
{
    // Also takes one parenthesis on each side, so a bare address in brackets disappears along with
    // them.
    static const QRegularExpression re = pattern(R"(\(?https?://\S+\)?)");
    return re;
}

const QRegularExpression& domainNote()
{
    // A parenthesized domain with at least one dot, optionally led by "via " or "source: " and by
    // one space, such as " (via a.b)". Matching ignores case.
    static const QRegularExpression re
        = pattern(R"(\s?\((?:via |source: )?[a-z0-9-]+(?:\.[a-z0-9-]+)+\))", true);
    return re;
}

const QRegularExpression& citationMarker()
{
    // Numeric markers like " [12]", together with the one space before them.
    static const QRegularExpression re = pattern(R"(\s?\[\d+\])");
    return re;
}

const QRegularExpression& spaceBeforeMark()
{
    // Removals can leave "word ," behind; capture 1 keeps only the mark.
    static const QRegularExpression re = pattern(R"(\s+([,.;:]))");
    return re;
}

const QRegularExpression& cardRefList()
{
    static const QRegularExpression re
        = pattern(R"(\s*[\(\[]\s*(?:cards?\s+)?c\d+(?:\s*(?:,|and|&)\s*c\d+)*\s*[\)\]])", true);
    return re;
}

const QRegularExpression& possessiveCardRef()
{
    static const QRegularExpression re = pattern(R"(\b(?:card\s+)?c\d+'s\b)", true);
    return re;
}

// Returns views into text, so the source must outlive the result. Runs of whitespace yield no
// empty pieces, so " a  b " gives two words.
QList<QStringView> words(QStringView text)
{
    QList<QStringView> found;
    qsizetype start = -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool space = isWhiteSpace(text[i].unicode());
        if (space && start >= 0) {
            found.append(text.mid(start, i - start));
            start = -1;
        } else if (!space && start < 0) {
            start = i;
        }
    }
    if (start >= 0)
        found.append(text.mid(start));
    return found;
}

// Joins the first count pieces with single spaces, and count must not exceed pieces.size().
QString joined(const QList<QStringView>& pieces, qsizetype count)
{
    QString result;
    for (qsizetype i = 0; i < count; ++i) {
        if (i > 0)
            result += QLatin1Char(' ');
        result += pieces[i];
    }
    return result;
}

// The scalar that starts at i, and how many UTF-16 units it takes.
char32_t scalarAt(QStringView text, qsizetype i, int* width)
{
    const QChar c = text[i];
    if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
        *width = 2;
        return QChar::surrogateToUcs4(c, text[i + 1]);
    }
    *width = 1;
    return c.unicode();
}

// Mirrors scalarAt for the scalar that ends just before end, so end must be at least 1. A lone
// surrogate counts as one unit.
char32_t scalarBefore(QStringView text, qsizetype end, int* width)
{
    const QChar c = text[end - 1];
    if (c.isLowSurrogate() && end >= 2 && text[end - 2].isHighSurrogate()) {
        *width = 2;
        return QChar::surrogateToUcs4(text[end - 2], c);
    }
    *width = 1;
    return c.unicode();
}

template<class Predicate>
QString trimmed(QStringView text, Predicate inSet)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    int width = 1;
    while (begin < end && inSet(scalarAt(text, begin, &width)))
        begin += width;
    // Stops at begin, so text made only of set members yields an empty string.
    while (end > begin && inSet(scalarBefore(text, end, &width)))
        end -= width;
    return text.mid(begin, end - begin).toString();
}

bool isPunctuation(char32_t scalar)
{
    switch (QChar::category(scalar)) {
    case QChar::Punctuation_Connector:
    case QChar::Punctuation_Dash:
    case QChar::Punctuation_Open:
    case QChar::Punctuation_Close:
    case QChar::Punctuation_InitialQuote:
    case QChar::Punctuation_FinalQuote:
    case QChar::Punctuation_Other:
        return true;
    default:
        return false;
    }
}

bool isTitleMark(char32_t scalar)
{
    // Accepts straight and curly quote marks, angle quotes, the Markdown marks '*', '_' and '#',
    // and any space or tab.
    switch (scalar) {
    case U'"':
    case U'\'':
    case U'\u201C':
    case U'\u201D':
    case U'\u2018':
    case U'\u2019':
    case U'\u00AB':
    case U'\u00BB':
    case U'*':
    case U'_':
    case U'#':
        return true;
    default:
        return isSpaceOrTab(scalar);
    }
}

// Replaces every match of re with what `replacement` makes of it.
template<class Replacement>
QString replaced(const QString& text, const QRegularExpression& re, Replacement replacement)
{
    QString result;
    qsizetype copied = 0;
    auto matches = re.globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        result += QStringView(text).mid(copied, match.capturedStart() - copied);
        result += replacement(match);
        copied = match.capturedEnd();
    }
    // The stretch after the last match is copied as is, so with no match the result equals text.
    result += QStringView(text).mid(copied);
    return result;
}

QString removed(const QString& text, const QRegularExpression& re)
{
    return replaced(text, re, [](const QRegularExpressionMatch&) { return QString(); });
}

QString label(const QRegularExpressionMatch& match)
{
    return match.captured(1);
}

} // namespace

bool isSpaceOrTab(char32_t scalar)
{
    // Tab plus the Unicode space separators; unlike isWhiteSpace, line breaks are not included.
    return scalar == U'\t' || QChar::category(scalar) == QChar::Separator_Space;
}

bool isBmpPunctuation(char32_t scalar)
{
    // Only scalars in the Basic Multilingual Plane are checked, so punctuation above it reads as
    // false.
    return scalar <= 0xFFFF && QChar::isPunct(scalar);
}

QString trimmedBy(QStringView text, bool (*drop)(char32_t))
{
    return trimmed(text, drop);
}

bool isWhiteSpace(char32_t c)
{
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680
        || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F
        || c == 0x3000;
}

QString collapse(const QString& text)
{
    const QList<QStringView> pieces = words(text);
    return joined(pieces, pieces.size());
}

int wordCount(QStringView text)
{
    return static_cast<int>(words(text).size());
}

QString clip(const QString& text, int limit)
{
    const QList<QStringView> pieces = words(text);
    // Text that already fits comes back unchanged, spacing included. Otherwise the first limit
    // words are joined by single spaces, and a negative limit gives an empty string.
    if (pieces.size() <= limit)
        return text;
    return joined(pieces, std::max(limit, 0));
}

QString clipSentence(const QString& text, int limit)
{
    const QList<QStringView> pieces = words(text);
    if (pieces.size() <= limit)
        return text;
    const QString clipped = joined(pieces, std::max(limit, 0));
    const QList<qsizetype> offsets = characterOffsets(clipped);
    const qsizetype characters = offsets.size() - 1;
    // Searches from the end for the last '.', '!' or '?'. With 10 clipped characters and a '.' at
    // index 7, 7 > 10/2, so the first 8 characters are returned. If that mark falls in the first
    // half, trailing punctuation is trimmed and ellipsis appended instead.
    for (qsizetype index = characters - 1; index >= 0; --index) {
        const QStringView character
            = QStringView(clipped).mid(offsets[index], offsets[index + 1] - offsets[index]);
        if (character == u"." || character == u"!" || character == u"?") {
            if (index > characters / 2)
                return clipped.left(offsets[index + 1]);
            break;
        }
    }
    return trimmed(clipped, isPunctuation) + ellipsis;
}

QString tidyTitle(const QString& text)
{
    // Collapses whitespace first, then strips the surrounding quote and Markdown marks. One
    // trailing period is dropped, but a trailing ".." is kept.
    QString title = trimmed(collapse(text), isTitleMark);
    if (title.endsWith(QLatin1Char('.')) && !title.endsWith(QLatin1String("..")))
        title.chop(1);
    return title;
}

QString stripLinks(const QString& text)
{
    QString result = replaced(text, markdownLink(), [](const QRegularExpressionMatch& match) {
        const QString words = label(match);
        // A label with no space and at least one dot reads as a bare domain and is dropped whole;
        // any other label is kept in place of the link.
        const bool bareDomain = !words.contains(QLatin1Char(' ')) && words.contains(QLatin1Char('.'));
        return bareDomain ? QString() : words;
    });
    // Order matters here. Markdown links go first so that bareAddress does not eat their targets
    // and leave "[label]" behind. spaceBeforeMark runs last to close the gaps the removals leave.
    result = removed(result, bareAddress());
    result = removed(result, domainNote());
    result = removed(result, citationMarker());
    result = replaced(result, spaceBeforeMark(), label);
    return collapse(result);
}

QString stripLinksKeepingMarkdown(const QString& text)
{
    // Keeps link labels and drops their targets, while domain notes, bare addresses and other
    // Markdown stay.
    QString result = replaced(text, markdownLink(), label);
    result = removed(result, citationMarker());
    return trimmed(result, [](char32_t c) { return isWhiteSpace(c); });
}

QString stripCardRefs(const QString& text)
{
    const QString result = removed(text, cardRefList());
    // Whole id lists are gone by this point, and a possessive id becomes "the card's", so "c3's
    // door" reads "the card's door".
    return replaced(result, possessiveCardRef(),
        [](const QRegularExpressionMatch&) { return QStringLiteral("the card's"); });
}

// Holds grapheme boundaries from 0 up to text.size(). Character i spans entries i to i+1, so the
// list has one more entry than there are characters, and empty text gives just [0].
QList<qsizetype> characterOffsets(QStringView text)
{
    QList<qsizetype> offsets;
    offsets.reserve(text.size() + 1);
    offsets.append(0);
    if (text.isEmpty())
        return offsets;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    while (true) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0)
            break;
        offsets.append(next);
    }
    // Makes the last entry the end of the text even if the finder stops before it.
    if (offsets.last() != text.size())
        offsets.append(text.size());
    return offsets;
}

// Returns the whole text when it has count or fewer characters, and count 0 gives an empty string.
QString firstCharacters(const QString& text, qsizetype count)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (qsizetype i = 0; i < count; ++i) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0)
            return text;
        end = next;
    }
    return text.first(end);
}

std::optional<QString> strictUtf8(QByteArrayView bytes)
{
    // Stateless decoding counts an invalid sequence, including one cut off at the end, as an
    // error, which yields nullopt.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

qsizetype characterCount(QStringView text)
{
    if (text.isEmpty())
        return 0;
    qsizetype count = 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    // Each boundary after the start closes one character, so a letter followed by a combining
    // accent counts as 1.
    while (finder.toNextBoundary() >= 0)
        ++count;
    return count;
}

bool sameText(const QString& a, const QString& b)
{
    // Comparing under NFC makes precomposed and decomposed accents equal. Exact equality is tried
    // first, which avoids normalizing when the texts already match.
    return a == b || a.normalized(QString::NormalizationForm_C) == b.normalized(QString::NormalizationForm_C);
}

} // namespace qh::Text
