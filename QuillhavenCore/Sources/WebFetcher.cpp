/*
 * Fetches web pages one hop at a time. get keeps the current address and follows up to
 * maxRedirects redirects by hand. The first hop is judged by the typed-host check and every later
 * hop by the redirected-host check. hop resolves the name and refuses the whole hop if any address
 * fails the check. It then sends the request to the first resolved address, keeping the name in
 * the Host header and for certificate checking. The body is collected within m_maxBody, and
 * HttpExchange failures are mapped to SourceReadError.
 */
#include "Sources/WebFetcher.h"

#include "Sources/PublicAddress.h"

#include <QHostInfo>
#include <algorithm>

namespace qh {

namespace {

using namespace std::chrono_literals;

bool isWebScheme(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

bool isRedirect(int status)
{
    // These are the only statuses treated as redirects; any other status, including 300 and 304,
    // is returned as the page.
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The name and, when it is not the scheme's own, the port, as the Host header carries them.
QByteArray hostHeader(const QUrl& url)
{
    QByteArray host = url.host(QUrl::FullyEncoded).toUtf8();
    // An IPv6 literal contains colons, so it is bracketed, as in "[::1]:8080".
    if (host.contains(':'))
        host = '[' + host + ']';
    const int defaultPort = url.scheme().toLower() == QLatin1String("https") ? 443 : 80;
    if (url.port() != -1 && url.port() != defaultPort)
        host += ':' + QByteArray::number(url.port());
    return host;
}

SourceReadError fromHttpFailure(const HttpFailure& failure)
{
    switch (failure.reason) {
    case HttpFailure::Reason::Cancelled:
        return SourceReadError::cancelled();
    case HttpFailure::Reason::TimedOut:
        return SourceReadError::failure(QStringLiteral("The request timed out."));
    case HttpFailure::Reason::Network:
        // Network failures fall through to carry the exchange's own description.
        break;
    }
    return SourceReadError::failure(failure.description);
}

} // namespace

const QByteArray& WebFetcher::userAgent()
{
    static const QByteArray agent("Mozilla/5.0 (X11; Linux) Quillhaven");
    return agent;
}

WebFetcher::WebFetcher(
    Resolver resolver, AddressCheck typedHost, AddressCheck redirectedHost, HttpLimits limits)
    : m_resolver(std::move(resolver))
    , m_typedHost(std::move(typedHost))
    , m_redirectedHost(std::move(redirectedHost))
    , m_limits(limits)
{
}

WebFetcher WebFetcher::forLinkedPages()
{
    return WebFetcher(systemResolver, PublicAddress::isPublic, PublicAddress::isPublic, { 25s, 25s });
}

WebFetcher WebFetcher::forTypedAddress()
{
    // The typed host may be any address, but redirects must still reach public ones.
    return WebFetcher(
        systemResolver, [](const QHostAddress&) { return true; }, PublicAddress::isPublic, { 25s, 25s });
}

WebFetcher WebFetcher::withBodyLimit(qsizetype bytes) const
{
    WebFetcher smaller = *this;
    // The limit can only shrink, so asking for more than 64 MB keeps 64 MB.
    smaller.m_maxBody = std::min(bytes, maxBodyBytes);
    return smaller;
}

Expected<QList<QHostAddress>, QString> WebFetcher::systemResolver(const QString& host)
{
    const QHostInfo info = QHostInfo::fromName(host);
    if (info.error() != QHostInfo::NoError)
        return Unexpected(info.errorString());
    if (info.addresses().isEmpty())
        return Unexpected(QStringLiteral("The server's name could not be found."));
    return info.addresses();
}

Expected<HttpResponse, SourceReadError> WebFetcher::hop(
    const QUrl& url, const AddressCheck& check, const CancellationToken& token) const
{
    const QString host = url.host(QUrl::FullyEncoded);
    if (host.isEmpty())
        return Unexpected(SourceReadError::fetch(QStringLiteral("the address has no host")));
    const auto addresses = m_resolver(host);
    if (!addresses)
        return Unexpected(SourceReadError::failure(addresses.error()));
    // A custom resolver can return success with no addresses, so an empty list is checked here as
    // well.
    if (addresses->isEmpty())
        return Unexpected(SourceReadError::failure(QStringLiteral("The server's name could not be found.")));
    for (const QHostAddress& address : *addresses) {
        if (!check(address))
            return Unexpected(
                SourceReadError::fetch(QStringLiteral("it points to a private network address")));
    }

    QUrl target = url;
    // Any user name and password in the address are not passed on to the request.
    target.setUserInfo({});
    target.setHost(addresses->first().toString());
    QNetworkRequest request(target);
    request.setRawHeader("Host", hostHeader(url));
    request.setRawHeader("User-Agent", userAgent());
    // The certificate is checked against the original name, not the numeric address the request
    // goes to.
    request.setPeerVerifyName(url.host());
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);

    QByteArray body;
    bool tooLarge = false;
    const auto reader = [&](int, QByteArrayView piece) {
        // A body may reach exactly m_maxBody bytes. The first piece that would pass it sets
        // tooLarge and returns false.
        if (body.size() + piece.size() > m_maxBody) {
            tooLarge = true;
            return false;
        }
        body.append(piece);
        return true;
    };
    Expected<HttpResponse, HttpFailure> response = HttpExchange::run(
        request, "GET", {}, m_limits, token, reader, QNetworkRequest::ManualRedirectPolicy);
    if (!response)
        return Unexpected(fromHttpFailure(response.error()));
    if (tooLarge)
        return Unexpected(SourceReadError::fetch(m_maxBody == maxBodyBytes
                ? QStringLiteral("it is larger than 64 MB")
                : QStringLiteral("it is larger than %1 KB").arg(m_maxBody / 1024)));
    response->body = std::move(body);
    return std::move(*response);
}

Expected<FetchedPage, SourceReadError> WebFetcher::get(const QUrl& url, const CancellationToken& token) const
{
    if (!isWebScheme(url))
        return Unexpected(SourceReadError::unsupported());
    QUrl current = url;
    for (int redirects = 0;; ++redirects) {
        Expected<HttpResponse, SourceReadError> response
            = hop(current, redirects == 0 ? m_typedHost : m_redirectedHost, token);
        if (!response)
            return Unexpected(response.error());
        const QByteArray location = response->header("Location");
        // A redirect status with no Location header is returned as the final page.
        if (!isRedirect(response->status) || location.isEmpty()) {
            QByteArray mimeType = response->header("Content-Type");
            // Only the media type is kept, so "text/html; charset=utf-8" becomes "text/html".
            if (const qsizetype parameters = mimeType.indexOf(';'); parameters != -1)
                mimeType.truncate(parameters);
            mimeType = mimeType.trimmed();
            return FetchedPage { current, response->status, mimeType, std::move(response->body) };
        }
        // The check runs only once a response asks to redirect again, so with a limit of 5 the
        // sixth redirect fails after five were followed.
        if (redirects == maxRedirects)
            return Unexpected(SourceReadError::fetch(QStringLiteral("it redirects too many times")));
        // A relative Location is resolved against the current address, not the one first asked
        // for.
        const QUrl next = current.resolved(QUrl::fromEncoded(location));
        if (!next.isValid() || !isWebScheme(next))
            return Unexpected(
                SourceReadError::fetch(QStringLiteral("it redirects to an address that isn't a web page")));
        current = next;
    }
}

} // namespace qh
