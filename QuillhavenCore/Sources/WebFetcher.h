#pragma once

#include "Providers/HttpExchange.h"
#include "Sources/SourceReadError.h"
#include "Support/CancellationToken.h"
#include "Support/Expected.h"

#include <QHostAddress>
#include <QList>
#include <QUrl>

#include <functional>

namespace qh {

// A page as the server sent it, after any redirects.
struct FetchedPage {
    QUrl url; // the address that finally answered
    int status = 0;
    QByteArray mimeType; // the content type without its parameters
    QByteArray body;
};

// Loads web pages for the source readers: http and https only, at most 64 MB of body,
// redirects followed by hand (at most 5), and every hop's host resolved and checked
// before anything is sent. The request goes to the checked address itself, with the
// name kept in the Host header and for the certificate, so the name cannot resolve to
// somewhere else between the check and the connection.
class WebFetcher {
public:
    using Resolver = std::function<Expected<QList<QHostAddress>, QString>(const QString& host)>;
    using AddressCheck = std::function<bool(const QHostAddress&)>;

    static constexpr qsizetype maxBodyBytes = qsizetype(64) * 1024 * 1024;
    static constexpr int maxRedirects = 5;
    static const QByteArray& userAgent();

    // For links that others could have written: every hop must reach a public address.
    static WebFetcher forLinkedPages();
    // For an address the person typed: its own host may be on their network, but no
    // redirect may lead there.
    static WebFetcher forTypedAddress();

    WebFetcher(Resolver resolver, AddressCheck typedHost, AddressCheck redirectedHost, HttpLimits limits);

    // The system's resolver, blocking the calling thread.
    static Expected<QList<QHostAddress>, QString> systemResolver(const QString& host);

    // Fails with `fetch` for a refused address, too many redirects or a body over the
    // limit, `unsupported` for another scheme, and the system's failure otherwise. A
    // status of 400 or more is the caller's to judge.
    Expected<FetchedPage, SourceReadError> get(const QUrl& url, const CancellationToken& token) const;

    // The same fetcher with a smaller body limit, for small things such as site icons.
    WebFetcher withBodyLimit(qsizetype bytes) const;

private:
    Expected<HttpResponse, SourceReadError> hop(
        const QUrl& url, const AddressCheck& check, const CancellationToken& token) const;

    Resolver m_resolver;
    AddressCheck m_typedHost;
    AddressCheck m_redirectedHost;
    HttpLimits m_limits;
    qsizetype m_maxBody = maxBodyBytes;
};

} // namespace qh
