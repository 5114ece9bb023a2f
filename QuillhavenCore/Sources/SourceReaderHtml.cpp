#include "Sources/SourceReader.h"

#include "Support/Text.h"

#include <array>

// The page steps are plain scans rather than regular expressions: the lazy patterns they
// stand for ("<script[\s\S]*?</script>" and the like) retry from every opening that is
// never closed, which is quadratic on a page full of unclosed tags or stray "<". Each
// scan below gives exactly the matches of its pattern, matched without case as a
// case-insensitive pattern would (so "ſ" counts as "s" and the Kelvin sign as "k").

namespace qh::SourceReader {

namespace {

// The character matches a lower-case ASCII letter or other character of a pattern.
bool matches(QChar c, char16_t lower)
{
    return c == lower || c.toCaseFolded() == lower;
}

bool matchesAt(QStringView text, qsizetype at, QStringView lowerPattern)
{
    if (at < 0 || at + lowerPattern.size() > text.size())
        return false;
    for (qsizetype i = 0; i < lowerPattern.size(); ++i) {
        if (!matches(text[at + i], lowerPattern[i].unicode()))
            return false;
    }
    return true;
}

// The first place at or after `from` where the pattern matches, or -1.
qsizetype find(QStringView text, QStringView lowerPattern, qsizetype from)
{
    if (lowerPattern.isEmpty())
        return from;
    for (qsizetype i = std::max<qsizetype>(from, 0); i + lowerPattern.size() <= text.size(); ++i) {
        if (text[i] == u'<' || lowerPattern[0] != u'<') {
            if (matchesAt(text, i, lowerPattern))
                return i;
        }
    }
    return -1;
}

// The next ">" at or after a position that only moves forward, found in one pass overall.
class NextClose {
public:
    explicit NextClose(QStringView text)
        : m_text(text)
    {
    }
    qsizetype at(qsizetype from)
    {
        if (m_found >= from || m_found == -1)
            return m_found == -1 ? -1 : m_found;
        m_found = m_text.indexOf(u'>', from);
        return m_found;
    }

private:
    QStringView m_text;
    qsizetype m_found = -2;
};

// "<name[\s\S]*?</name>" replaced with a space, every match.
QString dropElement(const QString& text, QStringView name)
{
    const QString open = u'<' + name.toString();
    const QString close = QStringLiteral("</") + name.toString() + u'>';
    QString result;
    qsizetype copied = 0;
    qsizetype from = 0;
    while (true) {
        const qsizetype start = find(text, open, from);
        if (start == -1)
            break;
        const qsizetype end = find(text, close, start + open.size());
        if (end == -1)
            break; // no later opening can be closed either
        result += QStringView(text).mid(copied, start - copied);
        result += u' ';
        copied = from = end + close.size();
    }
    if (copied == 0)
        return text;
    result += QStringView(text).mid(copied);
    return result;
}

// "<(br|/p|/div|/li|/h[1-6]|/tr)" at a "<": the length of the name part, or 0.
qsizetype blockEndName(QStringView text, qsizetype at)
{
    if (matchesAt(text, at, u"<br") || matchesAt(text, at, u"</p") || matchesAt(text, at, u"</li")
        || matchesAt(text, at, u"</tr"))
        return 3;
    if (matchesAt(text, at, u"</div"))
        return 5;
    if (matchesAt(text, at, u"</h") && at + 3 < text.size() && text[at + 3] >= u'1' && text[at + 3] <= u'6')
        return 4;
    return 0;
}

// Each match of a tag pattern ("<" then what `nameLength` accepts, then "[^>]*>" or
// "[^>]+>") replaced with `replacement`.
template<class NameLength>
QString replaceTags(const QString& text, NameLength nameLength, QStringView replacement)
{
    QString result;
    result.reserve(text.size());
    NextClose next(text);
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype lt = text.indexOf(u'<', i);
        if (lt == -1)
            break;
        result += QStringView(text).mid(i, lt - i);
        const qsizetype name = nameLength(QStringView(text), lt);
        const qsizetype gt = name > 0 ? next.at(lt + name) : -1;
        if (gt == -1) {
            result += u'<';
            i = lt + 1;
            continue;
        }
        result += replacement;
        i = gt + 1;
    }
    result += QStringView(text).mid(i);
    return result;
}

// "<[^>]+>": the "<" and at least one character that is not ">".
qsizetype anyTagName(QStringView text, qsizetype at)
{
    return at + 1 < text.size() && text[at + 1] != u'>' ? 2 : 0;
}

QString removeTags(const QString& text)
{
    return replaceTags(text, anyTagName, u"");
}

// The first "<meta[^>]+" + attribute + "[^>]*>" match, or nothing. Openings that share
// their ">" share one search: the first one's reach covers every later one's.
std::optional<QStringView> metaTag(QStringView html, QStringView lowerAttribute)
{
    NextClose next(html);
    qsizetype from = 0;
    while (true) {
        const qsizetype start = find(html, u"<meta", from);
        if (start == -1)
            return std::nullopt;
        const qsizetype gt = next.at(start + 5);
        if (gt == -1)
            return std::nullopt;
        const qsizetype attributeAt = gt > start + 5 ? find(html.left(gt), lowerAttribute, start + 6) : -1;
        if (attributeAt != -1)
            return html.mid(start, gt + 1 - start);
        from = gt + 1;
    }
}

// The value of the first content attribute, from its opening quote to the closing
// quote of the same kind.
std::optional<QString> contentValue(QStringView tag)
{
    qsizetype from = 0;
    while (true) {
        const qsizetype at = tag.indexOf(u"content=", from);
        if (at == -1 || at + 8 >= tag.size())
            return std::nullopt;
        const QChar quote = tag[at + 8];
        if (quote == u'"' || quote == u'\'') {
            const qsizetype end = tag.indexOf(quote, at + 9);
            if (end != -1)
                return tag.mid(at + 9, end - at - 9).toString();
        }
        from = at + 1;
    }
}

std::optional<QString> nonEmpty(QString text)
{
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

} // namespace

QString replaceEntities(QString text)
{
    static const std::array<std::pair<QString, QString>, 13> entities { {
        { QStringLiteral("&nbsp;"), QStringLiteral(" ") },
        { QStringLiteral("&amp;"), QStringLiteral("&") },
        { QStringLiteral("&lt;"), QStringLiteral("<") },
        { QStringLiteral("&gt;"), QStringLiteral(">") },
        { QStringLiteral("&quot;"), QStringLiteral("\"") },
        { QStringLiteral("&#39;"), QStringLiteral("'") },
        { QStringLiteral("&rsquo;"), QStringLiteral("\u2019") },
        { QStringLiteral("&lsquo;"), QStringLiteral("\u2018") },
        { QStringLiteral("&rdquo;"), QStringLiteral("\u201D") },
        { QStringLiteral("&ldquo;"), QStringLiteral("\u201C") },
        { QStringLiteral("&mdash;"), QStringLiteral("\u2014") },
        { QStringLiteral("&ndash;"), QStringLiteral("\u2013") },
        { QStringLiteral("&hellip;"), QStringLiteral("\u2026") },
    } };
    if (!text.contains(u'&'))
        return text;
    for (const auto& [entity, replacement] : entities)
        text.replace(entity, replacement);
    return text;
}

QString htmlToText(const QString& html)
{
    QString text = html;
    for (QStringView name :
        { u"script", u"style", u"nav", u"footer", u"header", u"noscript", u"svg", u"form", u"aside" })
        text = dropElement(text, name);
    text = replaceTags(text, blockEndName, u"\n");
    text = replaceTags(text, anyTagName, u" ");
    return replaceEntities(std::move(text));
}

std::optional<QString> htmlTitle(const QString& html)
{
    const qsizetype start = find(html, u"<title", 0);
    if (start == -1)
        return std::nullopt;
    const qsizetype gt = html.indexOf(u'>', start + 6);
    if (gt == -1)
        return std::nullopt;
    const qsizetype close = find(html, u"</title>", gt + 1);
    if (close == -1)
        return std::nullopt;
    const QString whole = html.mid(start, close + 8 - start);
    return nonEmpty(replaceEntities(Text::collapse(removeTags(whole))));
}

std::optional<QString> htmlDescription(const QString& html)
{
    for (QStringView attribute : { u"name=?description?", u"property=?og:description?" }) {
        const std::optional<QStringView> tag = [&]() -> std::optional<QStringView> {
            // Both quote kinds may open and close the attribute's value.
            std::optional<QStringView> first;
            for (QChar open : { u'"', u'\'' }) {
                for (QChar close : { u'"', u'\'' }) {
                    QString pattern = attribute.toString();
                    pattern[pattern.indexOf(u'?')] = open;
                    pattern[pattern.lastIndexOf(u'?')] = close;
                    const auto found = metaTag(html, pattern);
                    if (found && (!first || found->data() < first->data()))
                        first = found;
                }
            }
            return first;
        }();
        if (!tag)
            continue;
        const std::optional<QString> value = contentValue(*tag);
        if (!value)
            continue;
        const QString description = replaceEntities(Text::collapse(*value));
        if (!description.isEmpty())
            return description;
    }
    return std::nullopt;
}

} // namespace qh::SourceReader
