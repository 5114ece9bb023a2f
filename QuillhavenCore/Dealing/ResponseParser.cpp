/*
 * Turns the raw text of model replies into cleaned cards, doors, text, bridges and web sources.
 * Each public reader first cuts the JSON object out of the text with jsonData and decodes it into
 * a raw record through decode. It then passes that record through clean or cleanDoors, which drop
 * unusable entries and clip lengths; a result that ends up empty becomes AIError::unreadable.
 * resolve matches the model's source references against the search citations and builds display
 * records through make, displayTitle and snippet. partialCards works on its own, reading streamed
 * text through PartialJson.
 */
#include "Dealing/ResponseParser.h"

#include "Dealing/PartialJson.h"
#include "Support/Json.h"
#include "Support/Text.h"

#include <QRegularExpression>
#include <QUrl>
#include <QUuid>

#include <cstdio>

namespace qh::ResponseParser {
namespace {

const QString fence = QStringLiteral("```");

// Writes only when the variable is exactly "1". The entry holds the reason and at most the first
// 2000 characters of the reply, and it is flushed at once.
void reportUnreadable(const QString& reason, const QString& reply)
{
    if (qgetenv("QUILLHAVEN_DEBUG_AI") != "1")
        return;
    const QByteArray entry = (QStringLiteral("UNREADABLE (") + reason + QStringLiteral("): ")
        + Text::firstCharacters(reply, 2000) + u'\n')
                                 .toUtf8();
    std::fwrite(entry.constData(), 1, size_t(entry.size()), stderr);
    std::fflush(stderr);
}

struct Counts {
    int characters = 0;
    int letters = 0;
    int numbers = 0;
};

// Counts characters as the person sees them; a character is a letter or a number by its
// first code point.
Counts countCharacters(const QString& text)
{
    Counts counts;
    const QList<qsizetype> offsets = Text::characterOffsets(text);
    // The offsets list has one more entry than there are characters, because the last entry marks
    // the end of the text. So n characters give n+1 offsets, and the loop runs n times.
    for (qsizetype i = 0; i + 1 < offsets.size(); ++i) {
        // value(0) yields 0 for an empty view, and 0 is neither a letter nor a number.
        const char32_t first = QStringView(text).mid(offsets[i]).toUcs4().value(0);
        ++counts.characters;
        if (QChar::isLetter(first))
            ++counts.letters;
        else if (QChar::isNumber(first))
            ++counts.numbers;
    }
    return counts;
}

// An optional one-line member: nothing when it is empty or the word null.
std::optional<QString> presentLine(const std::optional<QString>& raw)
{
    if (!raw)
        return std::nullopt;
    const QString line = Text::collapse(*raw);
    // The comparison ignores case, so "NULL" and "Null" also count as absent.
    if (line.isEmpty() || line.toLower() == u"null")
        return std::nullopt;
    return line;
}

QString normalisedHost(const QString& address)
{
    const QUrl url(address);
    if (!url.isValid())
        return QString();
    return url.host().toLower().remove(QStringLiteral("www."));
}

// Hosts of the search service's redirect addresses, which name no real site.
bool isRedirectHost(const QString& host)
{
    return host.contains(QStringLiteral("vertexaisearch"))
        || host.contains(QStringLiteral("grounding-api-redirect"));
}

// Chooses between the citation's own title and the title the model gave. The model's title wins
// when the citation's title is empty, equals the domain, or looks like a bare host (it has a dot
// and no space); otherwise the citation's title stays. When the chosen title is empty, the domain
// is used.
QString displayTitle(const WebCitation& citation, const std::optional<QString>& title, const QString& domain)
{
    QString display;
    if (!title || title->isEmpty())
        display = citation.title;
    else if (citation.title.isEmpty() || citation.title.toLower() == domain)
        display = *title;
    else if (citation.title.contains(u'.') && !citation.title.contains(u' '))
        display = *title;
    else
        display = citation.title;
    if (display.isEmpty())
        display = domain;
    // Matches a trailing " | Site", " – Site" or " - Site" whose last part is 1 to 32 characters
    // long. The suffix is cut only when more than 12 characters stay before it. For example,
    // "Bread basics - Kitchen" keeps its suffix, because "Bread basics" is exactly 12 characters.
    static const QRegularExpression siteSuffix(
        QString::fromUtf8("\\s+[|\u2013\u2014-]\\s+[^|\u2013\u2014-]{1,32}$"),
        QRegularExpression::UseUnicodePropertiesOption);
    const QRegularExpressionMatch match = siteSuffix.match(display);
    if (match.hasMatch() && Text::characterCount(QStringView(display).left(match.capturedStart())) > 12)
        display.truncate(match.capturedStart());
    return Text::clip(Text::collapse(display), 18);
}

WebSource make(
    const WebCitation& citation, const std::optional<QString>& claim, const std::optional<QString>& title)
{
    const QString host = normalisedHost(citation.url);
    const QString domain = host.isEmpty() || isRedirectHost(host)
        ? citation.title.toLower().remove(QStringLiteral("www."))
        : host;
    return WebSource { citation.url, displayTitle(citation, title, domain), domain, snippet(citation.content),
        Text::clip(Text::collapse(claim.value_or(QString())), 16) };
}

} // namespace

std::optional<QByteArray> jsonData(const QString& text)
{
    QString body = text.trimmed();
    // A fence around the whole reply comes off; fences inside card bodies are part of
    // the text the person asked for and stay.
    if (body.startsWith(fence)) {
        // The opening fence line, such as "```json", is dropped up to the first newline. If there
        // is no newline, or a "{" comes before it, only the three backticks are removed, so
        // "```{...}```" keeps its object.
        qsizetype lineEnd = body.indexOf(u'\n');
        const qsizetype open = body.indexOf(u'{');
        if (lineEnd < 0 || (open >= 0 && open < lineEnd))
            lineEnd = fence.size();
        // The removal stops just before the newline, and the trim that follows takes the newline
        // off.
        body.remove(0, lineEnd);
        body = body.trimmed();
        if (body.endsWith(fence))
            body.chop(fence.size());
    }
    // Taking the first "{" and the last "}" drops any prose around the object. For example, "Here
    // it is: {...} Hope this helps" keeps only the braces and what lies between them.
    const qsizetype first = body.indexOf(u'{');
    const qsizetype last = body.lastIndexOf(u'}');
    // Also fails when the only closing brace comes before the first opening brace, as in "} {".
    if (first < 0 || last < 0 || first > last)
        return std::nullopt;
    return body.mid(first, last - first + 1).toUtf8();
}

// Both failure paths are reported and then mapped to AIError::unreadable. The JSON error message
// reaches only the debug output.
template<class Raw>
Expected<Raw, AIError> decode(const QString& reply)
{
    const std::optional<QByteArray> data = jsonData(reply);
    if (!data) {
        reportUnreadable(QStringLiteral("no json"), reply);
        return Unexpected(AIError::unreadable());
    }
    Expected<Raw, JsonError> decoded = Json::decode<Raw>(*data);
    if (!decoded) {
        reportUnreadable(decoded.error().message(), reply);
        return Unexpected(AIError::unreadable());
    }
    return std::move(decoded).value();
}

// The template is defined only in this file, so callers can decode only the five record types
// instantiated here.
template Expected<RawCards, AIError> decode<RawCards>(const QString&);
template Expected<RawDoors, AIError> decode<RawDoors>(const QString&);
template Expected<RawText, AIError> decode<RawText>(const QString&);
template Expected<RawBridge, AIError> decode<RawBridge>(const QString&);
template Expected<RawLanding, AIError> decode<RawLanding>(const QString&);

QList<PartialCard> partialCards(const QString& textSoFar)
{
    const std::optional<QJsonObject> reply = PartialJson::parse(textSoFar);
    return reply ? PartialCard::listFrom(*reply) : QList<PartialCard> {};
}

// Labels are compared after lower-casing and trimming punctuation. cleanDoors already drops
// one-word labels, so in cleanDoors only "keep going" and "go on" take effect through this set.
const QSet<QString>& bannedDoors()
{
    static const QSet<QString> banned { QStringLiteral("expand"), QStringLiteral("analyze"),
        QStringLiteral("analyse"), QStringLiteral("elaborate"), QStringLiteral("continue"),
        QStringLiteral("next"), QStringLiteral("more"), QStringLiteral("keep going"),
        QStringLiteral("go on") };
    return banned;
}

// A title is kept when it has more than two letters, or at least one number and at least two
// characters. For example, "AI" is dropped, "Q3" is kept and "7" is dropped. A body may be empty,
// but a non-empty body needs more than two letters or at least one number.
std::optional<GeneratedCard> clean(const RawCard& raw)
{
    GeneratedCard card;
    card.title = Text::clip(Text::tidyTitle(Text::stripLinks(raw.title)), 14);
    const Counts title = countCharacters(card.title);
    if (title.letters <= 2 && !(title.numbers >= 1 && title.characters >= 2))
        return std::nullopt;

    card.body = Text::stripLinksKeepingMarkdown(raw.body.value_or(QString()));
    if (!card.body.isEmpty()) {
        const Counts body = countCharacters(card.body);
        if (body.letters <= 2 && body.numbers == 0)
            return std::nullopt;
    }

    // A missing type is read as "idea"; what cardKindFromLoose makes of any other word is decided
    // there.
    card.kind = cardKindFromLoose(raw.type.value_or(QStringLiteral("idea")));
    if (const std::optional<QString> source = presentLine(raw.source))
        card.source = Text::clip(*source, 14);
    if (const std::optional<QString> kicker = presentLine(raw.kicker))
        card.kicker = Text::clip(Text::tidyTitle(*kicker), 4);
    card.ends = raw.ends.value_or(false);
    // A card that ends gets no doors, whatever the reply offered.
    if (!card.ends)
        card.doors = cleanDoors(raw.doors.value_or(QList<RawDoor> {}));
    // References pass through unmatched here; resolve matches them against citations later.
    card.sourceRefs = raw.sources.value_or(QList<SourceRef> {});
    return card;
}

// Leading bullets, arrows and numbering such as "1." or "2)" come off, then trailing arrows, ">"
// and "." are removed one by one. For example, "1. Compare the two drafts →" becomes "Compare the
// two drafts".
QList<Door> cleanDoors(const QList<RawDoor>& raw)
{
    static const QRegularExpression listMarker(
        QString::fromUtf8("^\\s*(?:[-\u2022*\u00b7>\u2192\u203a]+|\\d+[.)])\\s*"),
        QRegularExpression::UseUnicodePropertiesOption);
    static const QString trailingMarks = QString::fromUtf8("\u2192\u203a>.");
    QSet<QString> seen;
    QList<Door> doors;
    for (const RawDoor& door : raw) {
        QString label = Text::collapse(door.label);
        const QRegularExpressionMatch marker = listMarker.match(label);
        if (marker.hasMatch())
            label.remove(0, marker.capturedLength());
        while (!label.isEmpty() && trailingMarks.contains(label.back()))
            label.chop(1);
        label = Text::trimmedBy(label, Text::isSpaceOrTab);
        const qsizetype words = label.split(u' ', Qt::SkipEmptyParts).size();
        // A label longer than 24 words is skipped before the duplicate check, so it never blocks a
        // later door with the same key.
        if (words > 24)
            continue;
        // The duplicate key ignores case and any leading or trailing characters that
        // Text::isBmpPunctuation counts as punctuation.
        const QString key = Text::trimmedBy(label.toLower(), Text::isBmpPunctuation);
        if (label.isEmpty() || words < 2 || seen.contains(key) || bannedDoors().contains(key))
            continue;
        seen.insert(key);
        std::optional<QString> operation;
        if (door.op)
            operation = Text::collapse(*door.op);
        // Each door gets a fresh UUID, so reading the same reply twice gives different ids.
        doors.append(Door { QUuid::createUuid(), label, operation, false, std::nullopt });
        // Entries after the fourth kept door are never examined.
        if (doors.size() == 4)
            break;
    }
    return doors;
}

// maxCards counts kept cards, not raw ones, so dropped cards do not use up the limit. A maxCards
// of zero or less keeps nothing and returns unreadable.
Expected<GeneratedDeal, AIError> cards(const QString& reply, int maxCards)
{
    Expected<RawCards, AIError> raw = decode<RawCards>(reply);
    if (!raw)
        return Unexpected(raw.error());
    GeneratedDeal deal;
    for (const RawCard& rawCard : raw->cards) {
        if (deal.cards.size() >= maxCards)
            break;
        if (std::optional<GeneratedCard> card = clean(rawCard))
            deal.cards.append(std::move(*card));
    }
    if (deal.cards.isEmpty())
        return Unexpected(AIError::unreadable());
    // A deck title that tidies down to empty leaves the deal without one.
    if (raw->deckTitle) {
        const QString title = Text::clip(Text::tidyTitle(*raw->deckTitle), 6);
        if (!title.isEmpty())
            deal.deckTitle = title;
    }
    return deal;
}

Expected<QList<Door>, AIError> doors(const QString& reply)
{
    Expected<RawDoors, AIError> raw = decode<RawDoors>(reply);
    if (!raw)
        return Unexpected(raw.error());
    QList<Door> cleaned = cleanDoors(raw->doors);
    // A reply whose doors are all dropped counts as unreadable.
    if (cleaned.isEmpty())
        return Unexpected(AIError::unreadable());
    return cleaned;
}

Expected<std::pair<QString, QList<SourceRef>>, AIError> textWithSources(const QString& reply)
{
    Expected<RawText, AIError> raw = decode<RawText>(reply);
    if (!raw)
        return Unexpected(raw.error());
    // Text that is empty after links are stripped counts as unreadable.
    const QString cleaned = Text::stripLinksKeepingMarkdown(raw->text);
    if (cleaned.isEmpty())
        return Unexpected(AIError::unreadable());
    return std::pair { cleaned, raw->sources.value_or(QList<SourceRef> {}) };
}

Expected<QString, AIError> text(const QString& reply)
{
    auto result = textWithSources(reply);
    if (!result)
        return Unexpected(result.error());
    return result->first;
}

Expected<std::optional<GeneratedBridge>, AIError> bridge(const QString& reply)
{
    Expected<RawBridge, AIError> raw = decode<RawBridge>(reply);
    if (!raw)
        return Unexpected(raw.error());
    // A missing part gives an empty result rather than an error. Only the first card is used; any
    // later cards are ignored.
    if (!raw->found || raw->from.value_or(QString()).isEmpty() || raw->to.value_or(QString()).isEmpty()
        || raw->cards.value_or(QList<RawCard> {}).isEmpty())
        return std::optional<GeneratedBridge>();
    std::optional<GeneratedCard> card = clean(raw->cards->first());
    if (!card)
        return std::optional<GeneratedBridge>();
    return std::optional<GeneratedBridge>(GeneratedBridge { *raw->from, *raw->to, std::move(*card) });
}

// Each reference takes the first unused citation that matches it by identical address, by the same
// normalised host, by the same title ignoring case, or by a citation title that contains the
// reference's host. Each citation is used at most once, and references with no match are dropped.
// The fallback applies only when nothing matched, which includes an empty reference list.
QList<WebSource> resolve(
    const QList<SourceRef>& refs, const QList<WebCitation>& citations, bool fallbackToAll)
{
    if (citations.isEmpty())
        return {};
    QSet<QString> used;
    QList<WebSource> result;
    for (const SourceRef& ref : refs) {
        const QString host = normalisedHost(ref.url);
        for (const WebCitation& citation : citations) {
            if (used.contains(citation.url))
                continue;
            const bool matches = citation.url == ref.url
                || (!host.isEmpty() && normalisedHost(citation.url) == host)
                || (!ref.title.isEmpty() && ref.title.toLower() == citation.title.toLower())
                || (!host.isEmpty() && citation.title.toLower().contains(host));
            if (!matches)
                continue;
            used.insert(citation.url);
            result.append(make(citation, ref.claim, ref.title));
            break;
        }
    }
    if (result.isEmpty() && fallbackToAll) {
        for (const WebCitation& citation : citations.first(std::min<qsizetype>(4, citations.size())))
            result.append(make(citation, std::nullopt, std::nullopt));
    }
    // The cap of four applies after matching, so references beyond the fourth match are discarded.
    return result.first(std::min<qsizetype>(4, result.size()));
}

// "..." becomes a space, and lines starting with "#" or "- " are dropped. Text of up to 240
// characters is returned whole. Longer text is cut at 240 characters, and the loop looks back for
// the last ".", "!" or "?". If that mark sits after index 80, the snippet ends just after it; for
// example, a period at index 150 gives 151 characters. Otherwise "…" is appended.
QString snippet(const QString& pageText)
{
    QString text = pageText;
    text.replace(QStringLiteral("..."), QStringLiteral(" "));
    static const QRegularExpression lineBreak(
        QStringLiteral("[\\n\\r\\x{0B}\\x{0C}\\x{85}\\x{2028}\\x{2029}]"));
    QStringList kept;
    for (const QString& line : text.split(lineBreak)) {
        if (!line.startsWith(u'#') && !line.startsWith(QStringLiteral("- ")))
            kept.append(line);
    }
    text = Text::collapse(kept.join(u' '));
    const QList<qsizetype> offsets = Text::characterOffsets(text);
    if (offsets.size() - 1 <= 240)
        return text;
    const QString head = text.left(offsets.at(240));
    for (qsizetype i = 239; i >= 0; --i) {
        const QStringView character = QStringView(head).mid(offsets[i], offsets[i + 1] - offsets[i]);
        if (character == u"." || character == u"!" || character == u"?") {
            if (i > 80)
                return head.left(offsets[i + 1]);
            // Only the last sentence mark decides. A mark at index 80 or earlier ends the search
            // without trying any earlier one.
            break;
        }
    }
    return Text::trimmedBy(head, Text::isSpaceOrTab) + QString(QChar(0x2026));
}

} // namespace qh::ResponseParser
