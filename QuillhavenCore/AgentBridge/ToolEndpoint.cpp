/*
 * Serves the agents' tool requests over loopback HTTP, one request per connection. accept()
 * registers each socket with a head deadline and a whole-request deadline. readFrom() feeds the
 * socket's bytes into an HttpRequest. respond() checks Host, Origin and the token in that order,
 * then hands a POST body to the handler, whose reply may come much later. Every reply closes the
 * connection. drop() forgets a socket and is reached from deadlines, disconnects, invalid input or
 * crowding.
 */
#include "AgentBridge/ToolEndpoint.h"

#include <QTcpSocket>

namespace qh {
namespace {

// Only the statuses this file sends have their own phrase; any other status, 200 included, reads
// "OK".
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 202:
        return "Accepted";
    case 400:
        return "Bad Request";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    default:
        return "OK";
    }
}

} // namespace

ToolEndpoint::ToolEndpoint(SessionClock& clock, Knows knows, Handler handler, QObject* parent)
    : QObject(parent)
    , m_clock(clock)
    , m_knows(std::move(knows))
    , m_handler(std::move(handler))
{
    connect(&m_server, &QTcpServer::newConnection, this, &ToolEndpoint::accept);
}

// Disconnecting each socket from this object means that the disconnected signals fired while the
// server deletes its child sockets can no longer reach drop() on an endpoint that is being
// destroyed.
ToolEndpoint::~ToolEndpoint()
{
    // The sockets are the server's children; their deadlines go first.
    for (auto& [socket, connection] : m_connections)
        socket->disconnect(this);
    m_connections.clear();
}

void ToolEndpoint::prepare()
{
    // Port 0 lets the system choose a free port, which port() reads back; a failed listen leaves
    // isListening false, so prepare() can simply be called again.
    if (!m_server.isListening())
        m_server.listen(QHostAddress::LocalHost, 0);
}

std::optional<quint16> ToolEndpoint::port() const
{
    if (!m_server.isListening())
        return std::nullopt;
    return m_server.serverPort();
}

QByteArray ToolEndpoint::response(
    int status, const std::optional<QByteArray>& body, bool json, const QByteArray& extraHeaders)
{
    // Example: response(405, nullopt, false, "Allow: POST, DELETE\r\n") gives "HTTP/1.1 405 Method
    // Not Allowed", then Content-Length 0, the Connection and Cache-Control lines, the Allow line
    // and the blank line. Each extra header must bring its own CR LF.
    QByteArray bytes = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n";
    bytes += "Content-Length: " + QByteArray::number(body ? body->size() : 0) + "\r\n";
    bytes += "Connection: close\r\nCache-Control: no-store\r\n";
    if (json && body)
        bytes += "Content-Type: application/json\r\n";
    bytes += extraHeaders + "\r\n";
    if (body)
        bytes += *body;
    return bytes;
}

void ToolEndpoint::accept()
{
    // Takes every pending connection in one call, since one newConnection signal may stand for
    // several.
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        // At the limit, a newcomer takes the place of the oldest incomplete connection; when every
        // open connection already holds a whole request, the newcomer is aborted instead.
        if (openConnections() >= maximumConnections && !dropOldestIncomplete()) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        Connection& connection = m_connections[socket];
        connection.arrival = m_arrivals++;
        // Both deadlines drop the socket without a reply: 2 seconds for the head and 10 for the
        // whole request.
        connection.headDeadline = m_clock.after(headLimit, [this, socket] { drop(socket); });
        connection.deadline = m_clock.after(requestLimit, [this, socket] { drop(socket); });
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] { drop(socket); });
        // Reads at once in case bytes arrived before readyRead was connected.
        readFrom(socket);
    }
}

void ToolEndpoint::readFrom(QTcpSocket* socket)
{
    const auto found = m_connections.find(socket);
    if (found == m_connections.end())
        return;
    HttpRequest& request = found->second.request;
    const QByteArray bytes = socket->readAll();
    m_receivedBytes += bytes.size();
    const HttpRequest::State state = request.feed(bytes);
    // Once the head is in, the head deadline is released, so only the 10-second request deadline
    // still applies.
    if (request.hasHead())
        found->second.headDeadline.reset();
    switch (state) {
    case HttpRequest::State::Incomplete:
        return;
    case HttpRequest::State::Invalid:
        drop(socket);
        return;
    case HttpRequest::State::Complete:
        // A complete request keeps its map entry, with no deadline, until the reply is sent and
        // the peer disconnects. Cutting readyRead means later bytes from the peer are never read.
        found->second.deadline.reset();
        disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
        respond(socket, request);
        return;
    }
}

void ToolEndpoint::respond(QTcpSocket* socket, const HttpRequest& request)
{
    // Two Host headers could name two hosts: which one counts is for no server to guess.
    if (request.hasRepeatedHost()) {
        send(socket, response(400, QByteArray("Bad request"), false));
        return;
    }
    // Any Origin, even an empty one, or a Host other than this port's loopback names is refused
    // before the token is checked.
    if (request.hasOrigin() || !isOwnHost(request.host())) {
        send(socket, response(403, QByteArray("Forbidden"), false));
        return;
    }
    const std::optional<QString> token = tokenOf(request);
    if (!token) {
        send(socket, response(404, QByteArray("Not found"), false));
        return;
    }
    // A DELETE with a valid token gets an empty 200, and nothing more is done for it here.
    if (request.method() == QLatin1StringView("DELETE")) {
        send(socket, response(200, std::nullopt, false));
        return;
    }
    if (request.method() != QLatin1StringView("POST")) {
        send(socket, response(405, std::nullopt, false, "Allow: POST, DELETE\r\n"));
        return;
    }
    // The connection stays open while the tools run; an answer for a connection the peer
    // closed meanwhile is dropped.
    QPointer<QTcpSocket> target(socket);
    // Tool replies are always sent as JSON, with the status and body the handler chose.
    m_handler(*token, request.body(), [target](const AgentToolServer::Response& reply) {
        if (target)
            send(target, response(reply.status, reply.body, true));
    });
}

std::optional<QString> ToolEndpoint::tokenOf(const HttpRequest& request) const
{
    // Examples: "/mcp/abc" gives abc when it is known; "/mcp" falls back to the bearer token;
    // "/mcp/abc/def" and "/other" give none. Empty segments are skipped, so "//mcp//abc" counts as
    // "/mcp/abc".
    const QStringList pieces = request.path().split(u'/', Qt::SkipEmptyParts);
    if (pieces.isEmpty() || pieces.first() != QLatin1StringView("mcp"))
        return std::nullopt;
    // The token in the path, or, on the bare "/mcp", in the Authorization header, where
    // other users of the computer can't read it from the agent's command line.
    if (pieces.size() == 2 && m_knows(pieces.at(1)))
        return pieces.at(1);
    if (pieces.size() == 1 && !request.bearerToken().isEmpty() && m_knows(request.bearerToken()))
        return request.bearerToken();
    return std::nullopt;
}

bool ToolEndpoint::isOwnHost(const std::optional<QString>& host) const
{
    if (!host)
        return false;
    const QString portText = QLatin1Char(':') + QString::number(m_server.serverPort());
    return host->compare(QStringLiteral("127.0.0.1") + portText, Qt::CaseInsensitive) == 0
        || host->compare(QStringLiteral("localhost") + portText, Qt::CaseInsensitive) == 0;
}

void ToolEndpoint::send(QTcpSocket* socket, const QByteArray& bytes)
{
    socket->write(bytes);
    // Closes once the reply is written; the disconnected signal then forgets the socket.
    socket->disconnectFromHost();
}

bool ToolEndpoint::dropOldestIncomplete()
{
    QTcpSocket* oldest = nullptr;
    quint64 arrival = 0;
    // Scans at most maximumConnections entries. Arrival numbers only grow, so the smallest one
    // belongs to the oldest connection.
    for (const auto& [socket, connection] : m_connections) {
        if (connection.request.state() == HttpRequest::State::Complete)
            continue;
        if (!oldest || connection.arrival < arrival) {
            oldest = socket;
            arrival = connection.arrival;
        }
    }
    if (!oldest)
        return false;
    drop(oldest);
    return true;
}

void ToolEndpoint::drop(QTcpSocket* socket)
{
    const auto found = m_connections.find(socket);
    if (found == m_connections.end())
        return;
    // Erasing first means a second drop of the same socket, from another deadline or signal,
    // returns early; erasing also destroys the connection's deadlines.
    m_connections.erase(found);
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

} // namespace qh
