/*
 * Cuts a document's text into overlapping passages of at most 1800 characters and ranks them
 * against a query by counting shared word tokens. One process-wide cache keys the passages by the
 * SHA-256 of the text together with its truncation flag. Both `chunks` and `relevant` go through
 * `cachedEntry`, which cuts the text on a miss. The first query with tokens also adds per-passage
 * token counts to the entry. The mutex is held only for lookups and inserts, never while cutting
 * or counting.
 */
#include "Sources/SourceChunks.h"

#include "Support/Text.h"
#include "Sources/EchoFinder.h"

#include <QCryptographicHash>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>

#include <algorithm>
#include <memory>
#include <optional>

namespace qh::SourceChunks {

namespace {

// How often each word token stands in each passage, worked out the first time a
// document's passages are scored, so that later queries only look up their own tokens.
using TokenCounts = QList<QHash<QString, int>>;

// `tokenCounts` stays null until a query needs it, then holds one hash per passage in the same
// order.
struct Entry {
    QList<SourceChunk> passages;
    std::shared_ptr<const TokenCounts> tokenCounts;
};

struct Cache {
    QMutex lock;
    QHash<QString, Entry> entries;
};

Cache& cache()
{
    static Cache shared;
    return shared;
}

QString textDigest(const QString& text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// The flag is part of the key because it changes every passage's coverage line, so the same text
// stored both truncated and whole is cached twice.
QString cacheKey(const QString& digest, bool truncated)
{
    return digest + (truncated ? QLatin1String(":true") : QLatin1String(":false"));
}

// Digits with an optional sign, nothing else.
bool isDecimal(QStringView text)
{
    if (text.startsWith(QLatin1Char('+')) || text.startsWith(QLatin1Char('-')))
        text = text.mid(1);
    if (text.isEmpty())
        return false;
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// The number of the first page marker "[p. N]" in a passage, if it holds one.
std::optional<qint64> pageNumber(QStringView passage)
{
    static const QLatin1StringView marker("[p. ");
    const qsizetype found = passage.indexOf(marker);
    if (found < 0)
        return std::nullopt;
    // The number is looked for only up to the next marker, so in "[p. 4 [p. 5]" the first number
    // reads "4 " and is rejected, rather than borrowing the second marker's bracket.
    QStringView after = passage.mid(found + marker.size());
    const qsizetype nextMarker = after.indexOf(marker);
    if (nextMarker >= 0)
        after = after.left(nextMarker);
    const qsizetype close = after.indexOf(QLatin1Char(']'));
    const QStringView number = close >= 0 ? after.left(close) : after;
    // Only a bare signed run of digits counts, so "[p. iv]" or "[p. 3-4]" gives no page;
    // toLongLong still rejects a number too large for 64 bits.
    if (!isDecimal(number))
        return std::nullopt;
    bool ok = false;
    const qint64 value = number.toLongLong(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

// Positions are shown counting from 1 with the end inclusive: a passage with start 0 and end 1601
// in 5000 characters, holding "[p. 12]", reads "page 12, characters 1–1601 of 5000 stored
// characters".
QString coverage(QStringView passage, qint64 start, qint64 end, qint64 total, bool truncated)
{
    QString line;
    if (const auto page = pageNumber(passage))
        line += QStringLiteral("page %1, ").arg(*page);
    line
        += QStringLiteral("characters %1\u2013%2 of %3 stored characters").arg(start + 1).arg(end).arg(total);
    if (truncated)
        line += QLatin1String("; stored document itself was truncated");
    return line;
}

// A character is a line feed only when it is a single code unit and that unit is '\n'; offsets has
// one more entry than there are characters, so character + 1 is in range.
bool isLineFeed(const QString& text, const QList<qsizetype>& offsets, qint64 character)
{
    const qsizetype at = offsets[character];
    return offsets[character + 1] - at == 1 && text[at] == QLatin1Char('\n');
}

// Where the window that begins at start ends: its full width, or just after the line
// feed nearest its end when one stands among its last characters.
qint64 windowEnd(const QString& text, const QList<qsizetype>& offsets, qint64 start, qint64 total)
{
    // Example: start 0 in a 5000-character text gives end 1800, and characters 1799 down to 1450
    // are searched. A line feed at 1600 ends the window at 1601, keeping the feed in the passage.
    // With no feed in that stretch, the window is cut at 1800, mid-line.
    const qint64 end = start + windowCharacters;
    if (end >= total)
        return total;
    for (qint64 character = end - 1; character >= end - lineBreakReach; --character) {
        if (isLineFeed(text, offsets, character))
            return character + 1;
    }
    return end;
}

QList<SourceChunk> cut(const QString& text, const QString& digest, bool truncated)
{
    QList<SourceChunk> passages;
    const QList<qsizetype> offsets = Text::characterOffsets(text);
    const qint64 total = offsets.size() - 1;
    const QString idPrefix = QLatin1String("source-") + digest.left(16) + QLatin1Char('-');
    qint64 start = 0;
    while (start < total) {
        const qint64 end = windowEnd(text, offsets, start, total);
        SourceChunk passage;
        passage.text = text.mid(offsets[start], offsets[end] - offsets[start]);
        passage.id = idPrefix + QString::number(start) + QLatin1Char('-') + QString::number(end);
        passage.coverage = coverage(passage.text, start, end, total, truncated);
        passage.start = start;
        passage.end = end;
        passages.append(std::move(passage));
        // Stopping here is needed: stepping back by the overlap from the text's end would cut the
        // same last window over and over.
        if (end == total)
            break;
        // A window never ends earlier than 1451 characters past its start, so each step moves at
        // least 1291 characters and the loop always ends.
        start = end - overlapCharacters;
    }
    return passages;
}

} // namespace

namespace {

Entry cachedEntry(const QString& text, bool truncated)
{
    // The whole text is hashed on every call. On a miss it is cut with the lock released, so other
    // threads' lookups don't wait on a long cut.
    const QString digest = textDigest(text);
    const QString key = cacheKey(digest, truncated);
    Cache& shared = cache();
    {
        QMutexLocker locker(&shared.lock);
        const auto found = shared.entries.constFind(key);
        if (found != shared.entries.constEnd())
            return found.value();
    }
    Entry entry { cut(text, digest, truncated), nullptr };
    QMutexLocker locker(&shared.lock);
    // Once the cache holds 32 documents it is emptied entirely before the new entry goes in.
    if (shared.entries.size() >= cacheLimit)
        shared.entries.clear();
    shared.entries.insert(key, entry);
    return entry;
}

std::shared_ptr<const TokenCounts> tokenCounts(const QString& text, bool truncated, const Entry& entry)
{
    // Counts already on the cached copy are reused. Otherwise each passage's tokens are counted,
    // every occurrence adding one, in passage order so that index i matches passage i.
    if (entry.tokenCounts)
        return entry.tokenCounts;
    auto counts = std::make_shared<TokenCounts>();
    counts->reserve(entry.passages.size());
    for (const SourceChunk& passage : entry.passages) {
        QHash<QString, int> passageCounts;
        for (const QString& token : EchoFinder::tokens(passage.text))
            ++passageCounts[token];
        counts->append(std::move(passageCounts));
    }
    // Kept with the passages while their entry is still cached.
    Cache& shared = cache();
    const QString key = cacheKey(textDigest(text), truncated);
    QMutexLocker locker(&shared.lock);
    const auto found = shared.entries.find(key);
    // The counts are kept only if the key is still cached; after the cache was emptied they serve
    // this call alone.
    if (found != shared.entries.end())
        found->tokenCounts = counts;
    return counts;
}

} // namespace

QList<SourceChunk> chunks(const QString& text, bool truncated)
{
    return cachedEntry(text, truncated).passages;
}

QList<SourceChunk> relevant(const QString& query, const QString& text, bool truncated, int count)
{
    const Entry entry = cachedEntry(text, truncated);
    const QList<SourceChunk>& passages = entry.passages;
    const QStringList queryTokens = EchoFinder::tokens(query);
    // A word repeated in the query counts once, while each of its occurrences in a passage adds
    // one to that passage's score.
    const QSet<QString> wanted(queryTokens.cbegin(), queryTokens.cend());
    std::shared_ptr<const TokenCounts> counts;
    // With no query tokens or no passages every score stays 0, so the first passages in document
    // order are returned.
    if (!wanted.isEmpty() && !passages.isEmpty())
        counts = tokenCounts(text, truncated, entry);
    QList<std::pair<qsizetype, qsizetype>> scored; // score, position in the document
    scored.reserve(passages.size());
    for (qsizetype i = 0; i < passages.size(); ++i) {
        qsizetype score = 0;
        if (counts) {
            for (const QString& token : wanted)
                score += counts->at(i).value(token);
        }
        scored.append({ score, i });
    }
    // Passages are in document order already, so a stable sort by score keeps the
    // earlier of two equal ones first.
    std::stable_sort(
        scored.begin(), scored.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    // Example: scores 2, 5, 5, 0 for passages 0–3 with count 2 sort to (5,1), (5,2), (2,0), (0,3).
    // The first two are kept and re-sorted by position, giving passages 1 and 2. A count of 0 or
    // less keeps one passage.
    scored.resize(std::min<qsizetype>(scored.size(), std::max(count, 1)));
    std::sort(scored.begin(), scored.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    QList<SourceChunk> picked;
    picked.reserve(scored.size());
    for (const auto& [score, index] : std::as_const(scored))
        picked.append(passages[index]);
    return picked;
}

QList<SourceChunk> chunks(const SourceDoc& document)
{
    return chunks(document.text, document.truncated.value_or(false));
}

QList<SourceChunk> relevant(const QString& query, const SourceDoc& document, int count)
{
    return relevant(query, document.text, document.truncated.value_or(false), count);
}

bool isCached(const QString& text, bool truncated)
{
    Cache& shared = cache();
    QMutexLocker locker(&shared.lock);
    return shared.entries.contains(cacheKey(textDigest(text), truncated));
}

qsizetype cachedDocumentCount()
{
    Cache& shared = cache();
    QMutexLocker locker(&shared.lock);
    return shared.entries.size();
}

} // namespace qh::SourceChunks
