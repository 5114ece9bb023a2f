#include "Providers/HttpExchange.h"

#include "Support/TaskMailbox.h"
#include "Support/ThreadGuard.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QTimer>

#include <memory>

namespace qh {

namespace {

class NoCookies final : public QNetworkCookieJar {
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    QList<QNetworkCookie> cookiesForUrl(const QUrl&) const override { return {}; }
    bool setCookiesFromUrl(const QList<QNetworkCookie>&, const QUrl&) override { return false; }
};

bool isHttpResponse(QNetworkReply::NetworkError code, int status)
{
    // With a status, the content and server errors (200 and up) only restate it; so does
    // the invalid-operation error, which is how a 400 comes back. Connection, proxy,
    // redirect and protocol failures leave no usable response.
    if (status <= 0)
        return false;
    const int value = int(code);
    return code == QNetworkReply::NoError || code == QNetworkReply::ProtocolInvalidOperationError
        || (value >= 200 && value < 300) || value >= 400;
}

} // namespace

QByteArray HttpResponse::header(QByteArrayView name) const
{
    for (const QNetworkReply::RawHeaderPair& pair : headers) {
        if (pair.first.compare(name, Qt::CaseInsensitive) == 0)
            return pair.second;
    }
    return {};
}

Expected<HttpResponse, HttpFailure> HttpExchange::run(const QNetworkRequest& request, const QByteArray& verb,
    const QByteArray& body, const HttpLimits& limits, const CancellationToken& token,
    const BodyReader& reader, QNetworkRequest::RedirectPolicy redirects)
{
    // The exchange runs an event loop of its own until the reply ends: a worker's wait.
    ThreadGuard::offGuiThread("HttpExchange::run");
    if (token.isCancelled())
        return Unexpected(
            HttpFailure { HttpFailure::Reason::Cancelled, QNetworkReply::OperationCanceledError, {} });

    QNetworkRequest prepared = request;
    prepared.setAttribute(QNetworkRequest::RedirectPolicyAttribute, redirects);
    prepared.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    prepared.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    prepared.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    prepared.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);

    QNetworkAccessManager manager;
    manager.setCookieJar(new NoCookies(&manager));
    QEventLoop loop;
    std::unique_ptr<QNetworkReply> reply(manager.sendCustomRequest(prepared, verb, body));

    HttpResponse response;
    std::optional<HttpFailure::Reason> abortReason;
    bool stoppedByReader = false;
    auto abortWith = [&](HttpFailure::Reason reason) {
        if (reply->isFinished())
            return;
        abortReason = reason;
        reply->abort();
    };

    QTimer idle;
    idle.setSingleShot(true);
    idle.setInterval(limits.idle);
    QObject::connect(&idle, &QTimer::timeout, &loop, [&] { abortWith(HttpFailure::Reason::TimedOut); });
    QTimer total;
    total.setSingleShot(true);
    total.setInterval(limits.total);
    QObject::connect(&total, &QTimer::timeout, &loop, [&] { abortWith(HttpFailure::Reason::TimedOut); });

    // A cancel comes from whichever thread cancels and is carried to this one; one that
    // comes after the loop ended is never run, and goes with the loop.
    auto cancels = std::make_shared<const TaskMailbox>(&loop);
    const auto cancelled = [&] { abortWith(HttpFailure::Reason::Cancelled); };
    const quint64 cancelId = token.onCancel([cancels, cancelled] { cancels->post(cancelled); });

    const auto keepAlive = [&] { idle.start(); };
    QObject::connect(reply.get(), &QNetworkReply::uploadProgress, &loop, keepAlive);
    const auto takeBytes = [&] {
        if (stoppedByReader)
            return;
        const QByteArray piece = reply->readAll();
        if (piece.isEmpty())
            return;
        if (!reader) {
            response.body += piece;
            return;
        }
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (!reader(status, piece)) {
            stoppedByReader = true;
            // A reply that already carries an error status cannot be aborted a second
            // time; leaving the loop drops it with the exchange.
            if (reply->isFinished() || reply->error() != QNetworkReply::NoError)
                loop.quit();
            else
                reply->abort();
        }
    };
    QObject::connect(reply.get(), &QNetworkReply::readyRead, &loop, [&] {
        idle.start();
        if (token.isCancelled())
            return abortWith(HttpFailure::Reason::Cancelled);
        takeBytes();
    });
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);

    idle.start();
    total.start();
    if (!reply->isFinished())
        loop.exec();

    token.removeCallback(cancelId);

    if (abortReason)
        return Unexpected(HttpFailure { *abortReason, QNetworkReply::OperationCanceledError, {} });
    takeBytes();
    response.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    response.headers = reply->rawHeaderPairs();
    if (!stoppedByReader && !isHttpResponse(reply->error(), response.status))
        return Unexpected(HttpFailure { HttpFailure::Reason::Network, reply->error(), reply->errorString() });
    return response;
}

} // namespace qh
