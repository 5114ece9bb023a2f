#include "Sources/SourceReader.h"

#include <QRegularExpression>

#include <QSet>

#include <algorithm>
#include <optional>

namespace qh::SourceReader {

namespace {

struct Found {
    qsizetype start;
    qsizetype length;
    QUrl url;

    // Half-open ranges, so [4, 10) and [10, 15) don't overlap.
    bool overlaps(qsizetype otherStart, qsizetype otherLength) const
    {
        return otherStart < start + length && start < otherStart + otherLength;
    }
};

constexpr auto patternOptions
    = QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption;

// Addresses with a scheme or starting with "www.", as a link detector finds them.
const QRegularExpression& fullAddress()
{
    // The look-behind stops a match from starting inside a word, an e-mail address or a longer
    // dotted name.
    static const QRegularExpression re(
        QStringLiteral(R"((?<![\w@.+-])(?:https?://|www\.)[^\s<>"]+)"), patternOptions);
    return re;
}

// Addresses written without a scheme, for a fixed list of top-level domains.
const QRegularExpression& bareDomain()
{
    static const QRegularExpression re(
        QStringLiteral(
            R"((?<![\w@./-])(?:[a-z0-9](?:[a-z0-9-]*[a-z0-9])?\.)+)"
            R"((?:com|org|net|io|app|dev|ai|co|so|me|gg|tv|xyz|info|biz|page|site|tech|store|shop|)"
            R"(blog|news|edu|gov|uk|us|ca|de|fr|nl|ng|in|au|eu))"
            R"((?:/[^\s<>"')\]]*)?(?![\w@-]))"),
        patternOptions);
    return re;
}

// A link detector leaves out the punctuation that ends a sentence after an address,
// and a closing bracket that no bracket inside the address opened.
qsizetype detectedLength(QStringView match)
{
    qsizetype length = match.size();
    while (length > 0) {
        const QChar last = match[length - 1];
        const QStringView kept = match.left(length);
        const auto unbalanced
            = [&](QChar open, QChar close) { return last == close && kept.count(open) < kept.count(close); };
        if (QStringView(u".,;:!?'\"").contains(last) || unbalanced(u'(', u')') || unbalanced(u'[', u']')
            || unbalanced(u'{', u'}'))
            --length;
        else
            break;
    }
    return length;
}

std::optional<QUrl> webAddress(const QString& text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return std::nullopt;
    return url;
}

void addFullAddresses(const QString& text, QList<Found>& found)
{
    auto matches = fullAddress().globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        const qsizetype length = detectedLength(match.capturedView());
        const QString written = text.mid(match.capturedStart(), length);
        const QString address = written.startsWith(QLatin1String("http"), Qt::CaseInsensitive)
            ? written
            : QLatin1String("https://") + written;
        if (const auto url = webAddress(address))
            found.append({ match.capturedStart(), length, *url });
    }
}

void addBareDomains(const QString& text, QList<Found>& found)
{
    auto matches = bareDomain().globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        const qsizetype start = match.capturedStart();
        const qsizetype length = match.capturedLength();
        if (std::any_of(
                found.cbegin(), found.cend(), [&](const Found& f) { return f.overlaps(start, length); }))
            continue;
        QStringView written = match.capturedView();
        while (!written.isEmpty() && QStringView(u".,;:!?").contains(written.back()))
            written.chop(1);
        if (const auto url = webAddress(QLatin1String("https://") + written.toString()))
            found.append({ start, length, *url });
    }
}

QString sameAddressKey(const QUrl& url)
{
    QString key = url.toString(QUrl::FullyEncoded).toLower();
    key.replace(QLatin1String("http://"), QLatin1String("https://"));
    if (key.endsWith(QLatin1Char('/')))
        key.chop(1);
    return key;
}

} // namespace

QList<QUrl> links(const QString& text, int limit)
{
    QList<Found> found;
    addFullAddresses(text, found);
    addBareDomains(text, found);
    std::stable_sort(
        found.begin(), found.end(), [](const Found& a, const Found& b) { return a.start < b.start; });

    QList<QUrl> unique;
    QSet<QString> seen;
    for (const Found& f : found) {
        const QString key = sameAddressKey(f.url);
        if (seen.contains(key))
            continue;
        seen.insert(key);
        unique.append(f.url);
    }

    // Example: five addresses with a limit of 3 keep the first and the last two. A limit of 1 or
    // below keeps only the first, since mid(size) is empty.
    const qsizetype most = std::max(limit, 1);
    if (unique.size() <= most)
        return unique;
    QList<QUrl> kept { unique.first() };
    kept.append(unique.mid(unique.size() - (most - 1)));
    return kept;
}

} // namespace qh::SourceReader
