/*
 * Completes a truncated JSON reply so that a JSON reader can parse it. complete scans from the
 * first "{", tracking string state and a stack of open brackets, and stops once the outermost
 * object closes. It then cuts off an unfinished string, trailing commas and white space, and an
 * unfinished bare value. A dangling colon gets a null, and closers are appended for each bracket
 * still open. parse runs complete and reads the result with QJsonDocument.
 */
#include "Dealing/PartialJson.h"

#include <QJsonDocument>

#include <vector>

namespace qh::PartialJson {
namespace {

// The scan works on code points. Every character it tests is ASCII, and a quotation mark
// followed by a combining mark is still a quotation mark to a JSON reader, so looking at
// whole grapheme clusters here would only misread valid replies.
char32_t codePointBefore(QStringView text, qsizetype end)
{
    // end must be at least 1. A low surrogate preceded by a high one combines into one code point
    // above 0xFFFF, and a lone surrogate comes back as its own unit.
    const QChar last = text.at(end - 1);
    if (last.isLowSurrogate() && end >= 2 && text.at(end - 2).isHighSurrogate())
        return QChar::surrogateToUcs4(text.at(end - 2), last);
    return last.unicode();
}

qsizetype codePointLength(QStringView text, qsizetype end)
{
    // Two UTF-16 units for a combined pair, so trimming steps over the whole pair.
    return codePointBefore(text, end) > 0xFFFF ? 2 : 1;
}

bool isWhitespace(char32_t c)
{
    return QChar::isSpace(c);
}

bool endsBareValue(char32_t c)
{
    return QChar::isLetterOrNumber(c) || c == U'.' || c == U'-';
}

void trimWhitespaceAndCommas(QString& kept)
{
    qsizetype end = kept.size();
    while (end > 0) {
        const char32_t c = codePointBefore(kept, end);
        if (c != U',' && !isWhitespace(c))
            break;
        end -= codePointLength(kept, end);
    }
    kept.truncate(end);
}

void dropBareValueAtEnd(QString& kept)
{
    // Text ending in a quote, bracket, comma or space is left alone here.
    if (kept.isEmpty() || !endsBareValue(codePointBefore(kept, kept.size())))
        return;
    qsizetype end = kept.size();
    while (end > 0) {
        const QChar c = kept.at(end - 1);
        // The delimiter is kept. For example {"a":[1,2 becomes {"a":[1, and then the trim gives
        // {"a":[1, which closes to {"a":[1]}.
        if (c == u':' || c == u',' || c == u'[' || c == u'{')
            break;
        --end;
    }
    kept.truncate(end);
    trimWhitespaceAndCommas(kept);
}

bool readsAsObject(const QString& text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    return error.error == QJsonParseError::NoError && document.isObject();
}

} // namespace

std::optional<QString> complete(QStringView text)
{
    // Anything before the first "{" is ignored.
    const qsizetype start = text.indexOf(u'{');
    if (start < 0)
        return std::nullopt;

    std::vector<QChar> stack;
    bool inString = false;
    bool escaped = false;
    qsizetype stringStart = 0;
    qsizetype end = start;
    for (qsizetype i = start; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // end stays one past the last character examined, so the root's own closing brace is kept.
        end = i + 1;
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == u'\\')
                escaped = true;
            else if (c == u'"')
                inString = false;
            // Brackets and commas inside strings never reach the stack.
            continue;
        }
        if (c == u'"') {
            inString = true;
            // The opening quote's position is kept so that an unfinished string, key or value, is
            // cut off whole at its quote.
            stringStart = i;
        } else if (c == u'{' || c == u'[') {
            stack.push_back(c);
        } else if ((c == u'}' || c == u']') && !stack.empty()) {
            stack.pop_back();
        }
        // The root has closed, and any later text is ignored.
        if (stack.empty())
            break;
    }

    QString kept = text.mid(start, (inString ? stringStart : end) - start).toString();
    trimWhitespaceAndCommas(kept);
    dropBareValueAtEnd(kept);
    // A key whose value has not started gets null, so {"title": becomes {"title":null}.
    if (kept.endsWith(u':'))
        kept += u"null";

    QString closing;
    closing.reserve(qsizetype(stack.size()));
    // The stack is walked backwards so the innermost opener closes first: an open stack of {, [, {
    // gives }]}.
    for (auto it = stack.rbegin(); it != stack.rend(); ++it)
        closing += *it == u'{' ? u'}' : u']';

    QString candidate = kept + closing;
    // A finished key with no colon fails here. {"a":1,"b" becomes {"a":1,"b":null} through the
    // line below, while a finished string inside a list already reads.
    if (readsAsObject(candidate))
        return candidate;
    return kept + QStringLiteral(":null") + closing;
}

std::optional<QJsonObject> parse(QStringView text)
{
    const std::optional<QString> completed = complete(text);
    if (!completed)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(completed->toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

} // namespace qh::PartialJson
