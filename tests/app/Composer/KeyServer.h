/*
 * Serves a chat-completions endpoint on localhost for the key tests, run by the test's own event
 * loop. Each connection's bytes are gathered until the headers and the body named by
 * Content-Length have all arrived, then the whole request is recorded. Depending on the Answer
 * given at construction, it replies 200 with a completion, 401 with an error, or nothing at all,
 * leaving the client to time out or be cancelled.
 */
#pragma once

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <gtest/gtest.h>

namespace qh::test {

// A chat-completions service on this computer, run by the test's own event loop: it
// accepts the key (200), refuses it (401) or never answers, and records what it read.
class KeyServer {
public:
    enum class Answer { Accept, Refuse, Never };

    explicit KeyServer(Answer answer)
        : m_answer(answer)
    {
        // Listening without a port takes any free one, which base() reads back.
        EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost));
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                // A request may arrive in several reads, so each one goes to read() to be
                // gathered.
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { read(socket); });
            }
        });
    }

    QUrl base() const
    {
        // The base already ends in /api/v1; clients append the rest of the path.
        return QUrl(QStringLiteral("http://127.0.0.1:%1/api/v1").arg(m_server.serverPort()));
    }
    const QList<QByteArray>& requests() const { return m_requests; }

private:
    void read(QTcpSocket* socket)
    {
        // Bytes for this socket so far, kept until the whole request is here.
        QByteArray& buffer = m_buffers[socket];
        buffer += socket->readAll();
        // The blank line ending the headers; until it arrives nothing can be parsed.
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        qsizetype length = 0;
        for (const QByteArray& line : buffer.left(end).split('\n')) {
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toLongLong();
        }
        // Headers, the four-byte terminator and the body: with end 100 and length 42, 146 bytes
        // are needed.
        if (buffer.size() < end + 4 + length)
            return;
        // Recorded even when no answer follows, so tests can wait for a request to arrive.
        m_requests.append(buffer);
        if (m_answer == Answer::Never)
            return;
        // Accept sends one assistant message whose content is {"ok":true}; Refuse sends a 401
        // error body.
        const QByteArray body = m_answer == Answer::Accept
            ? QJsonDocument(
                QJsonObject { { "choices",
                    QJsonArray { QJsonObject { { "message",
                        QJsonObject { { "role", "assistant" }, { "content", "{\"ok\":true}" } } } } } } })
                  .toJson(QJsonDocument::Compact)
            : QByteArray(R"({"error":{"message":"User not found.","code":401}})");
        const QByteArray status = m_answer == Answer::Accept ? "200 OK" : "401 Unauthorized";
        // Content-Length and Connection: close let the client read the body and expect the socket
        // to close.
        socket->write("HTTP/1.1 " + status + "\r\nContent-Type: application/json\r\nContent-Length: "
            + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
        socket->disconnectFromHost();
    }

    Answer m_answer;
    QTcpServer m_server;
    // Partial requests, one buffer per socket.
    QHash<QTcpSocket*, QByteArray> m_buffers;
    QList<QByteArray> m_requests;
};

} // namespace qh::test
