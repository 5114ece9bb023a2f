/*
 * Drives ToolEndpoint over raw TCP from the test itself, with a ManualClock so its time limits
 * fire only when a test advances the clock. The fixture builds the endpoint with a token check
 * that accepts only knownToken and a post handler that records each token and body. The handler
 * then either holds the Reply for the test to call later or answers at once through
 * AgentToolServer::handle, with a tool that always returns "ok". exchange() sends a request in
 * pieces, waits until the endpoint has counted every byte or the peer has closed, then advances
 * the clock so any unanswered connection closes, and returns what came back. The tests cover
 * routing and status replies, head and request time limits, held replies, the connection cap, and
 * batch limits.
 */
#include "AgentBridge/ToolEndpoint.h"

#include "support/ManualClock.h"

#include <gtest/gtest.h>

#include <QTcpSocket>
#include <QTest>

#include <numeric>

namespace qh {
namespace {

using namespace std::chrono_literals;

// The only token the fixture's check accepts. Any other token in the path or bearer header is
// treated as unknown.
const QString knownToken = QStringLiteral("0123abcd");

// A client connection of raw bytes.
class RawClient {
public:
    // Bytes are collected on readyRead as they arrive, so what came before the server closed is
    // still available after the socket is unconnected.
    explicit RawClient(quint16 port)
    {
        m_socket.connectToHost(QHostAddress::LocalHost, port);
        QObject::connect(&m_socket, &QTcpSocket::readyRead, [this] { m_received += m_socket.readAll(); });
    }
    bool connected()
    {
        return test::waitFor([&] { return m_socket.state() == QAbstractSocket::ConnectedState; });
    }
    void send(const QByteArray& bytes)
    {
        m_socket.write(bytes);
        m_socket.flush();
    }
    // Waits up to timeout milliseconds for the socket to reach UnconnectedState, whether the
    // server closed it or close() aborted it.
    bool closed(int timeout = 5000)
    {
        return test::waitFor([&] { return m_socket.state() == QAbstractSocket::UnconnectedState; }, timeout);
    }
    bool closedNow() const { return m_socket.state() == QAbstractSocket::UnconnectedState; }
    // Also reads anything still buffered that readyRead has not yet delivered.
    QByteArray received()
    {
        m_received += m_socket.readAll();
        return m_received;
    }
    // abort() drops the connection at once without a graceful shutdown, which is how tests make a
    // peer leave.
    void close() { m_socket.abort(); }
    QTcpSocket* socket() { return &m_socket; }

private:
    QTcpSocket m_socket;
    QByteArray m_received;
};

class ToolEndpointTests : public ::testing::Test {
protected:
    // endpoint is declared last, so clock, posts, holdReplies and held are built before its
    // handler can use them.
    ToolEndpointTests()
        : endpoint(
            clock, [](const QString& token) { return token == knownToken; },
            [this](const QString& token, const QByteArray& body, ToolEndpoint::Reply reply) {
                posts.append({ token, body });
                if (holdReplies)
                    held.append(reply);
                else
                    AgentToolServer::handle(
                        body,
                        [](AgentTool, const QJsonObject&, AgentToolServer::Answer answer) {
                            answer(AgentToolResult::text(QStringLiteral("ok")));
                        },
                        reply);
            })
    {
        // port() dereferences the optional port, so prepare() must have opened the listener before
        // any test connects.
        endpoint.prepare();
    }

    quint16 port() const { return *endpoint.port(); }
    // A Host header naming the endpoint's own address and port, which the endpoint requires on
    // every request.
    QByteArray host() const { return "Host: 127.0.0.1:" + QByteArray::number(port()) + "\r\n"; }

    // Sends the pieces one after another and gives back what came before the close; a
    // request left unanswered is closed by the time limit.
    QByteArray exchange(const QList<QByteArray>& pieces)
    {
        RawClient client(port());
        EXPECT_TRUE(client.connected());
        // receivedBytes counts across all connections, so the target is the current count plus
        // this request's size. For example, 100 bytes already counted and pieces of 30 and 20
        // bytes make the wait end at 150.
        const qint64 expected = endpoint.receivedBytes()
            + std::accumulate(pieces.cbegin(), pieces.cend(), qint64(0),
                [](qint64 sum, const QByteArray& piece) { return sum + piece.size(); });
        for (const QByteArray& piece : pieces)
            client.send(piece);
        // Every byte read, or the connection ended: then only the time limit is left.
        EXPECT_TRUE(
            test::waitFor([&] { return client.closedNow() || endpoint.receivedBytes() >= expected; }));
        // A complete request has been answered and closed by now. An incomplete one is closed by
        // this advance, so client.closed() holds in both cases and the connection never outlives
        // the call.
        clock.advance(ToolEndpoint::requestLimit);
        EXPECT_TRUE(client.closed());
        return client.received();
    }

    ManualClock clock;
    QList<std::pair<QString, QByteArray>> posts;
    bool holdReplies = false;
    QList<ToolEndpoint::Reply> held;
    ToolEndpoint endpoint;
};

const QByteArray listTools = R"({"jsonrpc":"2.0","id":1,"method":"tools/list"})";

// Each case runs on a fresh connection through exchange(). An empty reply means the endpoint
// closed the connection without sending anything.
TEST_F(ToolEndpointTests, RoutesEachRequestToOneReply)
{
    const QByteArray notFound = "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\nConnection: "
                                "close\r\nCache-Control: no-store\r\n\r\nNot found";
    const QByteArray forbidden = "HTTP/1.1 403 Forbidden\r\nContent-Length: 9\r\nConnection: close\r\n"
                                 "Cache-Control: no-store\r\n\r\nForbidden";
    const QByteArray deleted
        = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\nCache-Control: no-store\r\n\r\n";
    const QByteArray notAllowed
        = "HTTP/1.1 405 Method Not Allowed\r\nContent-Length: 0\r\nConnection: close\r\n"
          "Cache-Control: no-store\r\nAllow: POST, DELETE\r\n\r\n";
    const QByteArray accepted = "HTTP/1.1 202 Accepted\r\nContent-Length: 0\r\nConnection: "
                                "close\r\nCache-Control: no-store\r\n\r\n";
    const QByteArray badRequest = "HTTP/1.1 400 Bad Request\r\nContent-Length: 11\r\nConnection: "
                                  "close\r\nCache-Control: no-store\r\n\r\nBad request";
    const QByteArray token = knownToken.toLatin1();
    const QByteArray notification = R"({"jsonrpc":"2.0","method":"notifications/initialized"})";
    const auto post = [&](const QByteArray& target, const QByteArray& body, const QByteArray& extra = {}) {
        return "POST " + target + " HTTP/1.1\r\n" + host() + extra
            + "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    };
    struct Case {
        const char* name;
        QList<QByteArray> pieces;
        QByteArray reply; // empty: closed without one
    };
    const QList<Case> cases = {
        { "a notification", { post("/mcp/" + token, notification) }, accepted },
        { "a trailing slash", { post("/mcp/" + token + "/", notification) }, accepted },
        { "doubled slashes", { post("//mcp//" + token, notification) }, accepted },
        { "no leading slash", { post("mcp/" + token, notification) }, accepted },
        { "a query", { post("/mcp/" + token + "?x=1", notification) }, accepted },
        { "split in chunks, bytes after the body ignored",
            { "POST /mcp/" + token + " HTTP/1.1\r\n" + host() + "Content-Le",
                "ngth: " + QByteArray::number(notification.size()) + "\r", "\n\r\n" + notification.first(20),
                notification.sliced(20) + "GARBAGE" },
            accepted },
        { "the bearer token on /mcp",
            { post("/mcp", notification, "Authorization: Bearer " + token + "\r\n") }, accepted },
        { "an unknown bearer token", { post("/mcp", notification, "Authorization: Bearer nope\r\n") },
            notFound },
        { "/mcp alone", { post("/mcp", notification) }, notFound },
        { "one piece too many", { post("/mcp/" + token + "/x", notification) }, notFound },
        { "letter case of mcp", { post("/MCP/" + token, notification) }, notFound },
        { "an unknown token", { post("/mcp/feed", notification) }, notFound },
        { "GET with a known token", { "GET /mcp/" + token + " HTTP/1.1\r\n" + host() + "\r\n" }, notAllowed },
        { "GET with an unknown token", { "GET /mcp/feed HTTP/1.1\r\n" + host() + "\r\n" }, notFound },
        { "DELETE", { "DELETE /mcp/" + token + " HTTP/1.1\r\n" + host() + "\r\n" }, deleted },
        { "localhost",
            { "DELETE /mcp/" + token + " HTTP/1.1\r\nHost: LOCALHOST:" + QByteArray::number(port())
                + "\r\n\r\n" },
            deleted },
        { "another host",
            { "DELETE /mcp/" + token + " HTTP/1.1\r\nHost: evil.example:" + QByteArray::number(port())
                + "\r\n\r\n" },
            forbidden },
        { "another port", { "DELETE /mcp/" + token + " HTTP/1.1\r\nHost: 127.0.0.1:1\r\n\r\n" }, forbidden },
        { "no host", { "DELETE /mcp/" + token + " HTTP/1.1\r\n\r\n" }, forbidden },
        { "another host, then the own one",
            { "DELETE /mcp/" + token + " HTTP/1.1\r\nHost: evil.com\r\n" + host() + "\r\n" }, badRequest },
        { "the own host twice", { post("/mcp/" + token, notification, host()) }, badRequest },
        { "an empty Host beside the own one",
            { "DELETE /mcp/" + token + " HTTP/1.1\r\n" + host() + "host:\r\n\r\n" }, badRequest },
        { "any origin, even for an unknown token",
            { post("/mcp/feed", notification, "Origin: http://127.0.0.1\r\n") }, forbidden },
        { "a bad Content-Length",
            { "POST /mcp/" + token + " HTTP/1.1\r\n" + host() + "Content-Length: 1x\r\n\r\n{}" }, {} },
        { "a one-word request line", { "POST\r\n" + host() + "\r\n" }, {} },
        { "bare line feeds", { "DELETE /mcp/" + token + " HTTP/1.1\n" + host() + "\n" }, {} },
        { "a body that never comes",
            { "POST /mcp/" + token + " HTTP/1.1\r\n" + host() + "Content-Length: 10\r\n\r\n{}" }, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(exchange(c.pieces), c.reply);
    }
    // Every case's connection was closed by its reply or by the time limit.
    EXPECT_EQ(endpoint.openConnections(), 0);

    // A real tools/list call, answered through AgentToolServer with the tool list as a JSON body.
    const QByteArray listed = exchange({ post("/mcp/" + token, listTools) });
    EXPECT_TRUE(listed.startsWith("HTTP/1.1 200 OK\r\nContent-Length: ")) << listed.constData();
    EXPECT_TRUE(listed.contains(
        "\r\nConnection: close\r\nCache-Control: no-store\r\nContent-Type: application/json\r\n\r\n{"));
    EXPECT_TRUE(listed.contains("ask_person"));
    ASSERT_FALSE(posts.isEmpty());
    // The handler receives the token without the "/mcp/" path around it, and the body exactly as
    // sent.
    EXPECT_EQ(posts.last(), std::pair(knownToken, listTools));
}

// The head limit closes connections whose head never completed, counted from when they opened. The
// request limit closes a complete head whose body never came. At headLimit minus 1ms all three are
// open; 1ms later idle and halfHead close. At requestLimit in total, noBody closes as well. None
// of them receives any bytes, and no timer is left pending.
TEST_F(ToolEndpointTests, ALateHeadOrALateRequestIsClosed)
{
    RawClient idle(port());
    RawClient halfHead(port());
    RawClient noBody(port());
    ASSERT_TRUE(idle.connected() && halfHead.connected() && noBody.connected());
    const QByteArray head = "POST /mcp/" + knownToken.toLatin1() + " HTTP/1.1\r\n" + host();
    const QByteArray partial = head + "Content-Length: 10\r\n\r\n{";
    halfHead.send(head);
    noBody.send(partial);
    // The wait ensures both heads have been read before the clock moves. Otherwise a head arriving
    // late could be timed against the wrong limit.
    ASSERT_TRUE(test::waitFor([&] { return endpoint.receivedBytes() == head.size() + partial.size(); }));
    EXPECT_EQ(endpoint.openConnections(), 3);

    clock.advance(ToolEndpoint::headLimit - 1ms);
    EXPECT_EQ(endpoint.openConnections(), 3);
    clock.advance(1ms);
    EXPECT_TRUE(idle.closed());
    EXPECT_TRUE(halfHead.closed());
    EXPECT_EQ(endpoint.openConnections(), 1);

    // Together with the earlier advances, the clock now stands at requestLimit minus 1ms.
    clock.advance(ToolEndpoint::requestLimit - ToolEndpoint::headLimit - 1ms);
    EXPECT_EQ(endpoint.openConnections(), 1);
    clock.advance(1ms);
    EXPECT_TRUE(noBody.closed());
    EXPECT_TRUE(idle.received().isEmpty() && halfHead.received().isEmpty() && noBody.received().isEmpty());
    EXPECT_EQ(endpoint.openConnections(), 0);
    EXPECT_EQ(clock.pendingCount(), 0);
}

// Once a request is complete, the connection waits for its tool with no time limit. A peer that
// leaves is dropped from the count straight away. Calling its held reply afterwards sends nothing,
// and the other held reply, called second, still reaches its client and closes it.
TEST_F(ToolEndpointTests, AReplyWaitsForTheToolAndIsDroppedWhenThePeerLeft)
{
    holdReplies = true;
    const QByteArray request = "POST /mcp/" + knownToken.toLatin1() + " HTTP/1.1\r\n" + host()
        + "Content-Length: " + QByteArray::number(listTools.size()) + "\r\n\r\n" + listTools;
    RawClient waiting(port());
    RawClient leaving(port());
    ASSERT_TRUE(waiting.connected() && leaving.connected());
    waiting.send(request);
    leaving.send(request);
    ASSERT_TRUE(test::waitFor([&] { return held.size() == 2; }));
    // A complete request is no longer under the time limit.
    clock.advance(ToolEndpoint::requestLimit * 60);
    EXPECT_EQ(endpoint.openConnections(), 2);

    leaving.close();
    ASSERT_TRUE(test::waitFor([&] { return endpoint.openConnections() == 1; }));
    held.at(1)({ 200, QByteArray("{}") });
    held.at(0)({ 200, QByteArray("{\"a\":1}") });
    EXPECT_TRUE(waiting.closed());
    // The body comes right after the blank line that ends the head.
    EXPECT_TRUE(waiting.received().endsWith("\r\n\r\n{\"a\":1}"));
}

// Opens `count` connections that send nothing, a few at a time so the listener's queue
// never overflows.
std::vector<std::unique_ptr<RawClient>> idleClients(quint16 port, int count)
{
    // The loop works in batches of up to 20, waiting for each batch to connect before opening the
    // next. A count of 45, for example, runs as 20, 20 and 5.
    std::vector<std::unique_ptr<RawClient>> clients;
    while (int(clients.size()) < count) {
        const size_t from = clients.size();
        for (int i = 0; i < 20 && int(clients.size()) < count; ++i)
            clients.push_back(std::make_unique<RawClient>(port));
        for (size_t i = from; i < clients.size(); ++i)
            EXPECT_TRUE(clients[i]->connected());
    }
    return clients;
}

// 200 idle clients exceed maximumConnections. The endpoint stays at the cap by closing the oldest
// idle connections, so a new request still gets in and is answered.
TEST_F(ToolEndpointTests, IdleConnectionsGiveTheirPlacesToNewOnes)
{
    const QByteArray call = "POST /mcp/" + knownToken.toLatin1() + " HTTP/1.1\r\n" + host()
        + "Content-Length: " + QByteArray::number(listTools.size()) + "\r\n\r\n" + listTools;
    auto crowd = idleClients(port(), 200);
    ASSERT_TRUE(
        test::waitFor([&] { return endpoint.openConnections() == ToolEndpoint::maximumConnections; }));
    // The oldest went first; the newest are still open.
    EXPECT_TRUE(crowd.front()->closed());
    EXPECT_FALSE(crowd.back()->closedNow());

    RawClient client(port());
    ASSERT_TRUE(client.connected());
    client.send(call);
    ASSERT_TRUE(client.closed());
    EXPECT_TRUE(client.received().startsWith("HTTP/1.1 200 OK\r\n"));

    // A crowd that comes back whenever it is dropped still leaves room for each request.
    std::vector<std::unique_ptr<RawClient>> returning;
    // returns caps the reconnections at 2000 so the loop ends even if the endpoint keeps dropping
    // clients.
    int returns = 0;
    std::function<void()> comeBack;
    QObject whileHere; // ends the returns before the clients go
    // Each call opens one client that opens a replacement whenever it reaches UnconnectedState, so
    // 40 calls keep about 40 idle clients pressing on the cap.
    comeBack = [&] {
        if (++returns > 2000)
            return;
        returning.push_back(std::make_unique<RawClient>(port()));
        // Dropped while still connecting, too.
        QObject::connect(returning.back()->socket(), &QTcpSocket::stateChanged, &whileHere,
            [&](QAbstractSocket::SocketState state) {
                if (state == QAbstractSocket::UnconnectedState)
                    comeBack();
            });
    };
    for (int i = 0; i < 40; ++i)
        comeBack();
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        RawClient another(port());
        ASSERT_TRUE(another.connected());
        another.send(call);
        EXPECT_TRUE(another.closed());
        EXPECT_TRUE(another.received().startsWith("HTTP/1.1 200 OK\r\n"));
    }
    // More than 40 openings shows that some returning clients were dropped and came back during
    // the five requests.
    EXPECT_GT(returns, 40);
}

// Once every one of maximumConnections connections holds a complete request waiting for its tool,
// none is idle and none can be evicted, so a new connection is closed with no bytes. One answered
// reply frees a place for the next client.
TEST_F(ToolEndpointTests, WhenEveryConnectionWaitsForItsToolANewOneIsClosedAtOnce)
{
    holdReplies = true;
    const QByteArray request = "POST /mcp/" + knownToken.toLatin1() + " HTTP/1.1\r\n" + host()
        + "Content-Length: " + QByteArray::number(listTools.size()) + "\r\n\r\n" + listTools;
    auto clients = idleClients(port(), ToolEndpoint::maximumConnections);
    for (const auto& client : clients)
        client->send(request);
    ASSERT_TRUE(test::waitFor([&] { return held.size() == ToolEndpoint::maximumConnections; }));
    RawClient refused(port());
    EXPECT_TRUE(refused.closed());
    EXPECT_TRUE(refused.received().isEmpty());

    // Answering the first held reply closes that client's connection, leaving room below the cap.
    held.front()({ 200, QByteArray("{}") });
    ASSERT_TRUE(clients.front()->closed());
    ASSERT_TRUE(test::waitFor([&] { return endpoint.openConnections() < ToolEndpoint::maximumConnections; }));
    RawClient admitted(port());
    ASSERT_TRUE(admitted.connected());
    admitted.send("DELETE /mcp/" + knownToken.toLatin1() + " HTTP/1.1\r\n" + host() + "\r\n");
    EXPECT_TRUE(admitted.closed());
    EXPECT_TRUE(admitted.received().startsWith("HTTP/1.1 200 OK\r\n"));
}

// 10,000 requests exceed the 100-per-batch limit stated in the error. The endpoint answers with a
// single 400 and one JSON-RPC error whose id is null, not with 10,000 separate replies.
TEST_F(ToolEndpointTests, AHugeBatchIsRefusedWithOneErrorAndIdsComeBackAsSent)
{
    const auto post = [&](const QByteArray& body) {
        return "POST /mcp/" + knownToken.toLatin1() + " HTTP/1.1\r\n" + host()
            + "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    };
    QByteArray batch = "[";
    for (int i = 0; i < 10'000; ++i)
        batch += (i ? "," : "") + QByteArray(R"({"jsonrpc":"2.0","id":)") + QByteArray::number(i)
            + R"(,"method":"tools/list"})";
    batch += "]";
    const QByteArray refused = exchange({ post(batch) });
    EXPECT_TRUE(refused.startsWith("HTTP/1.1 400 Bad Request\r\n")) << refused.left(200).constData();
    EXPECT_TRUE(refused.endsWith(
        R"({"error":{"code":-32600,"message":"Invalid request: a batch holds at most 100 requests."},"id":null,"jsonrpc":"2.0"})"))
        << refused.right(200).constData();

    // 9007199254740993 is 2^53 + 1, which a double cannot hold exactly. Getting the same digits
    // back shows the id was echoed without passing through a double.
    const QByteArray ids = exchange({ post(R"([{"jsonrpc":"2.0","id":9007199254740993,"method":"ping"}])") });
    EXPECT_TRUE(ids.endsWith(R"([{"id":9007199254740993,"jsonrpc":"2.0","result":{}}])")) << ids.constData();
}

} // namespace
} // namespace qh
