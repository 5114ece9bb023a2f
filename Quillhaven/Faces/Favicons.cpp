/*
 * Fetches and caches site icons by domain. `icon` looks up a per-domain state table first, so each
 * domain starts at most one fetch. A new domain is checked as a plain host name, marked Loading
 * and fetched on the task runner; the worker decodes the body within size bounds. The image then
 * goes to `place`, which records Loaded or Failed and announces an arrival. A shared cancellation
 * token, cancelled on destruction, lets pending fetches skip their request.
 */
#include "Faces/Favicons.h"

#include "Support/TaskRunner.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImageReader>
#include <QPointer>

namespace qh {

namespace {

// A small icon decoded within a bound: a file that claims huge sides, or none, is refused
// from its header before anything is allocated. (The reader's allocation limit is the
// whole program's, so it is left alone.)
QImage decodedIcon(const QByteArray& body)
{
    QBuffer buffer;
    buffer.setData(body);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // `size()` reads only the header, so an oversized claim is refused before any pixels are
    // decoded.
    const QSize size = reader.size();
    constexpr qint64 largestArea = 1024 * 1024;
    // The area is computed in 64 bits so two large sides cannot overflow: 40000 × 40000 is
    // refused.
    if (!size.isValid() || qint64(size.width()) * size.height() > largestArea)
        return {};
    // A larger icon is decoded straight to a scaled size that keeps its aspect ratio: 512 × 256
    // becomes 256 × 128.
    if (size.width() > Favicons::maxIconSide || size.height() > Favicons::maxIconSide)
        reader.setScaledSize(size.scaled(Favicons::maxIconSide, Favicons::maxIconSide, Qt::KeepAspectRatio));
    QImage image = reader.read();
    // The decoded image is checked again, and anything over 1024 on a side is refused.
    if (image.isNull() || image.width() > 4 * Favicons::maxIconSide
        || image.height() > 4 * Favicons::maxIconSide)
        return {};
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace

// The body limit is set once here, on the fetcher that every fetch copies.
Favicons::Favicons(QUrl service, WebFetcher fetcher, TaskRunner& runner, QObject* parent)
    : QObject(parent)
    , m_service(std::move(service))
    , m_fetcher(fetcher.withBodyLimit(maxIconBytes))
    , m_runner(runner)
{
}

Favicons::~Favicons()
{
    // Cancelling lets queued or running fetches see the token and stop.
    m_token.cancel();
}

bool Favicons::isHostName(const QString& domain)
{
    // 253 characters is the longest host name accepted.
    if (domain.isEmpty() || domain.size() > 253)
        return false;
    const QStringList labels = domain.split(u'.');
    for (qsizetype i = 0; i < labels.size(); ++i) {
        const QString& label = labels.at(i);
        // A trailing dot is a fully qualified name; an empty label elsewhere is not a name.
        if (label.isEmpty() && !(i == labels.size() - 1 && i > 0))
            return false;
        // Each label has at most 63 characters and may not begin or end with a hyphen.
        if (label.size() > 63 || label.startsWith(u'-') || label.endsWith(u'-'))
            return false;
        for (const QChar c : label) {
            const bool ok = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')
                || c == u'-';
            if (!ok)
                return false;
        }
    }
    return true;
}

std::optional<QUrl> Favicons::iconAddress(const QUrl& service, const QString& domain)
{
    if (!isHostName(domain))
        return std::nullopt;
    QString base = service.toString(QUrl::FullyEncoded);
    // Trailing slashes are dropped so the service base and the path join with a single slash.
    while (base.endsWith(u'/'))
        base.chop(1);
    const QUrl address(base + QStringLiteral("/ip3/") + domain + QStringLiteral(".ico"), QUrl::StrictMode);
    // Strict parsing and the host check refuse any joined string that does not form a proper
    // address.
    if (!address.isValid() || address.host().isEmpty())
        return std::nullopt;
    return address;
}

QImage Favicons::icon(const QString& domain)
{
    const auto known = m_states.constFind(domain);
    if (known != m_states.constEnd())
        return *known == State::Loaded ? m_images.value(domain) : QImage();
    const std::optional<QUrl> address = iconAddress(m_service, domain);
    if (!address) {
        m_states.insert(domain, State::Failed);
        return {};
    }
    m_states.insert(domain, State::Loading);
    // The worker captures copies of the fetcher, the token and the address. Only a 2xx response is
    // decoded; any other result leaves the image null, which place records as a failure.
    m_runner.runFor(
        this,
        [fetcher = m_fetcher, token = m_token, url = *address] {
            QImage image;
            if (!token.isCancelled()) {
                const auto page = fetcher.get(url, token);
                if (page && page->status >= 200 && page->status < 300)
                    image = decodedIcon(page->body);
            }
            return image;
        },
        [this, domain](const QImage& image) { place(domain, image); });
    return {};
}

QList<QImage> Favicons::firstIcons(const QStringList& domains)
{
    QList<QImage> icons;
    // At most three domains are asked, each through icon, so this also starts their fetches.
    for (qsizetype i = 0; i < std::min<qsizetype>(3, domains.size()); ++i)
        icons.append(icon(domains.at(i)));
    return icons;
}

bool Favicons::hasFailed(const QString& domain) const
{
    // An unknown domain counts as loading, so it has not failed.
    return m_states.value(domain, State::Loading) == State::Failed;
}

void Favicons::place(const QString& domain, const QImage& image)
{
    if (image.isNull()) {
        m_states.insert(domain, State::Failed);
        return;
    }
    m_states.insert(domain, State::Loaded);
    m_images.insert(domain, image);
    Q_EMIT arrived(domain);
}

} // namespace qh
