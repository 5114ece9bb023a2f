#pragma once

#include "Support/CancellationToken.h"
#include "Support/Expected.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <chrono>
#include <functional>

namespace qh {

// How long one exchange may take: `idle` without any bytes moving, `total` from start to
// end (streamed replies included). Tests shorten them.
struct HttpLimits {
    std::chrono::milliseconds idle { 60'000 };
    std::chrono::milliseconds total { 120'000 };
};

// An exchange that produced no HTTP response, or whose body broke off. Time-outs and
// cancellation are told apart here, since the network layer reports both as an abort.
struct HttpFailure {
    enum class Reason { Network, TimedOut, Cancelled };
    Reason reason = Reason::Network;
    QNetworkReply::NetworkError code = QNetworkReply::UnknownNetworkError;
    QString description;
};

struct HttpResponse {
    int status = 0;
    // The whole body, unless a body reader took it piece by piece.
    QByteArray body;
    // The response's headers as they came.
    QList<QNetworkReply::RawHeaderPair> headers;

    // The first header of that name (compared without case), or nothing.
    QByteArray header(QByteArrayView name) const;
};

// One HTTP exchange run to its end on the calling (worker) thread, with its own event
// loop, no cache and no cookies. By default redirects are followed only within the same
// origin, so an Authorization header never travels to another host; a caller that checks
// every hop itself asks for none to be followed.
class HttpExchange {
public:
    // Takes each piece of the body as it arrives, with the status already known.
    // Returning false ends the exchange early; that is not a failure.
    using BodyReader = std::function<bool(int status, QByteArrayView piece)>;

    static Expected<HttpResponse, HttpFailure> run(const QNetworkRequest& request, const QByteArray& verb,
        const QByteArray& body, const HttpLimits& limits, const CancellationToken& token,
        const BodyReader& reader = {},
        QNetworkRequest::RedirectPolicy redirects = QNetworkRequest::SameOriginRedirectPolicy);
};

} // namespace qh
