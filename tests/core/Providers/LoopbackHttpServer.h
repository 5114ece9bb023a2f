#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QThread>
#include <QUrl>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <thread>
#include <type_traits>

namespace qh::test {

// Runs blocking network work on a thread of its own, as the program's workers do, and
// gives back its result.
template<class F>
auto onWorker(F&& work)
{
    std::packaged_task<std::invoke_result_t<F>()> task(std::forward<F>(work));
    auto result = task.get_future();
    std::thread(std::move(task)).join();
    return result.get();
}

// What the server answers to one request, written as raw bytes: status line, headers and
// body, in pieces with a pause between them, the way a service trickles out a stream.
struct ScriptedReply {
    QList<QByteArray> pieces;
    std::chrono::milliseconds pause { 0 };
    // A wait before the first piece, as a model that thinks before it answers.
    std::chrono::milliseconds delay { 0 };
    // Keep the connection open after the last piece, as a stalled service would.
    bool holdOpen = false;

    // A whole reply with a Content-Length.
    static ScriptedReply whole(
        int status, const QByteArray& body, const QByteArray& contentType = "application/json");
    // A 200 event stream in chunked transfer encoding, one chunk per piece.
    static ScriptedReply events(const QList<QByteArray>& bodyPieces, std::chrono::milliseconds pause = {});
    // A redirect to another address.
    static ScriptedReply redirect(int status, const QUrl& location);
};

struct RecordedRequest {
    QByteArray method;
    QByteArray path;
    // Header names in lower case.
    QMap<QByteArray, QByteArray> headers;
    QByteArray body;
};

// A small HTTP/1.1 server on 127.0.0.1 with its own thread. It answers requests in the
// order of the scripted replies and records every request it read.
class LoopbackHttpServer {
public:
    LoopbackHttpServer();
    ~LoopbackHttpServer();

    QUrl url(const QString& path = QString()) const;
    void enqueue(ScriptedReply reply);
    // Answers the requests that find no scripted reply waiting: for clients whose number and
    // order of requests is theirs to choose. Called on the server's thread.
    void respondWith(std::function<ScriptedReply(const RecordedRequest&)> responder);
    QList<RecordedRequest> requests() const;

    struct Shared;

private:
    std::shared_ptr<Shared> m_shared;
    QThread m_thread;
    QObject* m_worker = nullptr;
    quint16 m_port = 0;
};

} // namespace qh::test
