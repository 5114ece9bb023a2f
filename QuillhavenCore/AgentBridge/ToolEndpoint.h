#pragma once

#include "AgentBridge/HttpRequest.h"
#include "AgentTools/AgentToolServer.h"
#include "Support/SessionClock.h"

#include <QObject>
#include <QPointer>
#include <QTcpServer>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class QTcpSocket;

namespace qh {

// The loopback HTTP server through which running agents reach this program's tools: one
// request per connection, each POST body of a known token handed on and its reply written
// when it comes, perhaps minutes later. Only 127.0.0.1 listens; a request naming another
// host or coming from a browser page (any Origin) is refused before its token is looked
// up, so a web page reaching the port through a rebound name learns nothing. Everything
// runs on the thread that owns it.
class ToolEndpoint final : public QObject {
public:
    // At most this many connections are open. A new one beyond it takes the place of the
    // oldest that hasn't sent a whole request yet; when every one has, it is closed at once.
    static constexpr int maximumConnections = 32;
    // A connection whose request line and headers haven't all come within this time is
    // closed without a reply, so idle connections can't hold the places of real clients.
    static constexpr std::chrono::seconds headLimit { 2 };
    // A request not complete within this time is closed without a reply.
    static constexpr std::chrono::seconds requestLimit { 10 };

    using Reply = std::function<void(const AgentToolServer::Response&)>;
    // Whether a run holds the token.
    using Knows = std::function<bool(const QString& token)>;
    // A POST body for a known token; `reply` may be called later, at most once.
    using Handler = std::function<void(const QString& token, const QByteArray& body, Reply reply)>;

    ToolEndpoint(SessionClock& clock, Knows knows, Handler handler, QObject* parent = nullptr);
    ~ToolEndpoint() override;

    // Starts listening when not listening yet; a failure leaves it closed for the next try.
    void prepare();
    // The listening port; none before prepare() succeeded.
    std::optional<quint16> port() const;
    int openConnections() const { return int(m_connections.size()); }
    // Bytes read from all connections so far, for tests that must know a request arrived.
    qint64 receivedBytes() const { return m_receivedBytes; }

    // One whole reply: status line, headers in a fixed order, body.
    static QByteArray response(
        int status, const std::optional<QByteArray>& body, bool json, const QByteArray& extraHeaders = {});

private:
    struct Connection {
        HttpRequest request;
        quint64 arrival = 0; // counts up with each connection accepted
        std::unique_ptr<SessionClock::Wait> headDeadline;
        std::unique_ptr<SessionClock::Wait> deadline;
    };

    void accept();
    void readFrom(QTcpSocket* socket);
    void respond(QTcpSocket* socket, const HttpRequest& request);
    std::optional<QString> tokenOf(const HttpRequest& request) const;
    bool isOwnHost(const std::optional<QString>& host) const;
    static void send(QTcpSocket* socket, const QByteArray& bytes);
    void drop(QTcpSocket* socket);
    // Closes the oldest connection still sending its request; false when there is none.
    bool dropOldestIncomplete();

    SessionClock& m_clock;
    Knows m_knows;
    Handler m_handler;
    QTcpServer m_server;
    std::map<QTcpSocket*, Connection> m_connections;
    qint64 m_receivedBytes = 0;
    quint64 m_arrivals = 0;
};

} // namespace qh
