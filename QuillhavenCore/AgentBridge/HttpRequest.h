#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

namespace qh {

// One HTTP/1.1 request of the tool endpoint, read from the bytes of a connection as they
// arrive. The header is looked for only in bytes not searched before and parsed once; then
// exactly Content-Length bytes make the body. Bytes after the body are never looked at.
class HttpRequest {
public:
    enum class State {
        Incomplete, // more bytes may complete it
        Complete,
        Invalid, // can never parse: the connection is closed without a reply
    };

    // The largest body, and the most bytes held before the request is complete.
    static constexpr qsizetype maximumSize = 4'194'304;

    // Adds the next bytes of the connection; once complete or invalid, further bytes are
    // ignored.
    State feed(QByteArrayView bytes);
    State state() const { return m_state; }
    // Whether the request line and the headers have all come.
    bool hasHead() const { return m_bodyStart >= 0; }

    // The first word of the request line as sent.
    const QString& method() const { return m_method; }
    // The request target without its query.
    const QString& path() const { return m_path; }
    const QByteArray& body() const { return m_body; }
    // The Host header's value, trimmed; none when absent.
    const std::optional<QString>& host() const { return m_host; }
    // More than one Host header, whatever their values: a request no server may answer.
    bool hasRepeatedHost() const { return m_hostHeaders > 1; }
    bool hasOrigin() const { return m_hasOrigin; }
    // The token of an "Authorization: Bearer <token>" header; empty when there is none.
    const QString& bearerToken() const { return m_bearerToken; }

private:
    bool readHeader(QByteArrayView header);
    void takeBodyIfComplete();

    State m_state = State::Incomplete;
    QByteArray m_buffer;
    qsizetype m_searchedUpTo = 0;
    qsizetype m_bodyStart = -1;
    qint64 m_contentLength = 0;

    QString m_method;
    QString m_path;
    QByteArray m_body;
    std::optional<QString> m_host;
    int m_hostHeaders = 0;
    bool m_hasOrigin = false;
    QString m_bearerToken;
};

} // namespace qh
