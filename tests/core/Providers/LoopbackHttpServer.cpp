/*
 * A small HTTP server for tests. The constructor moves a Worker onto its own QThread and blocks
 * until the worker listens on a free localhost port. Each socket's bytes gather in a buffer until
 * takeRequest can cut a whole request from it. That request is recorded, then answered by the next
 * scripted reply, else by the responder, else by a 500. A reply's pieces are written one at a time
 * on timers, after an optional delay and with a pause between pieces. The socket closes afterwards
 * unless holdOpen is set. The test thread and the worker share the queue, the records and the
 * responder through Shared, under its mutex.
 */
#include "core/Providers/LoopbackHttpServer.h"

#include <QMutexLocker>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <deque>

namespace qh::test {

// Both the test thread (enqueue, respondWith, requests) and the worker thread touch these members,
// and every access takes mutex.
struct LoopbackHttpServer::Shared {
    QMutex mutex;
    std::deque<ScriptedReply> script;
    QList<RecordedRequest> requests;
    std::function<ScriptedReply(const RecordedRequest&)> responder;
};

namespace {

// Only a label for the status line: 200 gives OK, anything below 400 gives Redirect, and the rest
// give Error. For example, 404 gives "404 Error".
QByteArray statusText(int status)
{
    return status == 200 ? "OK" : status < 400 ? "Redirect" : "Error";
}

// Returns nothing and leaves buffer untouched until both the blank line after the headers and all
// content-length body bytes are in. It then removes exactly that request from the front, so bytes
// of a following request stay in the buffer.
std::optional<RecordedRequest> takeRequest(QByteArray& buffer)
{
    const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return std::nullopt;
    RecordedRequest request;
    const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
    // The request line is split on spaces into method and path. value() gives an empty array for a
    // missing part.
    const QList<QByteArray> start = lines.first().trimmed().split(' ');
    request.method = start.value(0);
    request.path = start.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        // colon > 0 skips lines without a header name. Names are lowercased so that
        // "content-length" matches any spelling. Trimming also drops the \r left over from
        // splitting on \n alone.
        if (colon > 0)
            request.headers.insert(
                lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
    }
    // A missing or unparsable length counts as 0, giving an empty body. Example: with the head
    // ending at 100 and a length of 5, the buffer needs 109 bytes.
    const qsizetype length = request.headers.value("content-length", "0").toLongLong();
    if (buffer.size() < headEnd + 4 + length)
        return std::nullopt;
    request.body = buffer.mid(headEnd + 4, length);
    buffer.remove(0, headEnd + 4 + length);
    return request;
}

class Worker : public QObject {
public:
    explicit Worker(std::shared_ptr<LoopbackHttpServer::Shared> shared)
        : m_shared(std::move(shared))
    {
    }

    quint16 listen()
    {
        m_server = new QTcpServer(this);
        // Port 0 lets the system pick a free port, and serverPort reports the one chosen.
        m_server->listen(QHostAddress::LocalHost, 0);
        connect(m_server, &QTcpServer::newConnection, this, [this] {
            // Drains every pending connection, since one signal may stand for several.
            while (QTcpSocket* socket = m_server->nextPendingConnection())
                serve(socket);
        });
        return m_server->serverPort();
    }

private:
    void serve(QTcpSocket* socket)
    {
        // Parenting to the worker ties the socket's lifetime to the worker's.
        socket->setParent(this);
        // Turns off Nagle's algorithm so that small pieces leave at once and the pauses between
        // them stay visible to the client.
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        auto buffer = std::make_shared<QByteArray>();
        // The buffer is captured by shared pointer, so it outlives serve and keeps partial bytes
        // between readyRead signals.
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
            buffer->append(socket->readAll());
            if (auto request = takeRequest(*buffer))
                answer(socket, std::move(*request));
        });
    }

    void answer(QTcpSocket* socket, RecordedRequest request)
    {
        ScriptedReply reply = ScriptedReply::whole(500, R"({"error":{"message":"no scripted reply"}})");
        {
            QMutexLocker lock(&m_shared->mutex);
            m_shared->requests.append(request);
            // Scripted replies go first, in the order they were enqueued. The request is recorded
            // before the answer is chosen, and the responder runs under the lock on this thread.
            if (!m_shared->script.empty()) {
                reply = std::move(m_shared->script.front());
                m_shared->script.pop_front();
            } else if (m_shared->responder) {
                reply = m_shared->responder(request);
            }
        }
        // Shared, so that every timer lambda writing a later piece uses one copy.
        auto shared = std::make_shared<ScriptedReply>(std::move(reply));
        if (shared->delay.count() > 0)
            QTimer::singleShot(
                shared->delay, socket, [this, socket, shared] { writePiece(socket, shared, 0); });
        else
            writePiece(socket, shared, 0);
    }

    void writePiece(QTcpSocket* socket, std::shared_ptr<ScriptedReply> reply, qsizetype index)
    {
        // Writes pieces[index] and schedules index + 1 after pause, and reaching the size ends the
        // reply. Each timer uses the socket as its context, so it is dropped if the socket is
        // deleted first.
        if (index == reply->pieces.size()) {
            if (!reply->holdOpen)
                socket->disconnectFromHost();
            return;
        }
        socket->write(reply->pieces[index]);
        socket->flush();
        QTimer::singleShot(
            reply->pause, socket, [this, socket, reply, index] { writePiece(socket, reply, index + 1); });
    }

    std::shared_ptr<LoopbackHttpServer::Shared> m_shared;
    QTcpServer* m_server = nullptr;
};

} // namespace

ScriptedReply ScriptedReply::whole(int status, const QByteArray& body, const QByteArray& contentType)
{
    // Content-Length comes from the body size. For example, whole(200, "{}") gives one piece whose
    // head says "HTTP/1.1 200 OK" and "Content-Length: 2".
    const QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + statusText(status)
        + "\r\nContent-Type: " + contentType + "\r\nContent-Length: " + QByteArray::number(body.size())
        + "\r\nConnection: close\r\n\r\n";
    return ScriptedReply { { head + body } };
}

ScriptedReply ScriptedReply::events(const QList<QByteArray>& bodyPieces, std::chrono::milliseconds pause)
{
    ScriptedReply reply;
    reply.pause = pause;
    reply.pieces.append("HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nCache-Control: no-cache\r\n"
                        "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n");
    for (const QByteArray& piece : bodyPieces)
        reply.pieces.append(QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n");
    reply.pieces.append("0\r\n\r\n");
    return reply;
}

ScriptedReply ScriptedReply::redirect(int status, const QUrl& location)
{
    const QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + " Redirect\r\nLocation: "
        + location.toEncoded() + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    return ScriptedReply { { head } };
}

LoopbackHttpServer::LoopbackHttpServer()
    : m_shared(std::make_shared<Shared>())
{
    auto* worker = new Worker(m_shared);
    worker->moveToThread(&m_thread);
    // The worker has no parent, so it can move threads. deleteLater on finished removes it along
    // with its child server and sockets.
    QObject::connect(&m_thread, &QThread::finished, worker, &QObject::deleteLater);
    m_worker = worker;
    m_thread.start();
    // The blocking queued call runs listen on the worker thread and waits, so m_port is set before
    // the constructor returns.
    QMetaObject::invokeMethod(
        worker, [this, worker] { m_port = worker->listen(); }, Qt::BlockingQueuedConnection);
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    // quit stops the worker's event loop, and wait blocks until the thread has ended, before
    // m_shared and m_thread are destroyed.
    m_thread.quit();
    m_thread.wait();
}

QUrl LoopbackHttpServer::url(const QString& path) const
{
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(QStringLiteral("127.0.0.1"));
    url.setPort(m_port);
    url.setPath(path);
    return url;
}

void LoopbackHttpServer::enqueue(ScriptedReply reply)
{
    QMutexLocker lock(&m_shared->mutex);
    m_shared->script.push_back(std::move(reply));
}

void LoopbackHttpServer::respondWith(std::function<ScriptedReply(const RecordedRequest&)> responder)
{
    QMutexLocker lock(&m_shared->mutex);
    m_shared->responder = std::move(responder);
}

QList<RecordedRequest> LoopbackHttpServer::requests() const
{
    QMutexLocker lock(&m_shared->mutex);
    return m_shared->requests;
}

} // namespace qh::test
