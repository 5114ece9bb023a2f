/*
 * Tests the incremental HTTP request parser. Each feed adds bytes and returns Incomplete, Complete
 * or Invalid. Once complete, the parser gives the method, the path without its query, the host,
 * the bearer token, whether an Origin header was present, and a body cut to Content-Length. The
 * cases cover splits at every byte, Content-Length forms and limits, malformed request lines,
 * header case and blanks, and an endless header.
 */
#include "AgentBridge/HttpRequest.h"

#include <gtest/gtest.h>

namespace qh {
namespace {

using State = HttpRequest::State;

// Content-Length 5 matches the body "hello" exactly, and the path carries a query to be stripped.
const QByteArray postRequest = "POST /mcp/abc?x=1 HTTP/1.1\r\nHost: 127.0.0.1:9\r\nContent-Length: 5\r\n"
                               "Authorization: Bearer tok\r\n\r\nhello";

TEST(HttpRequestTests, ARequestSplitAtEveryByteCompletesOnItsLastBodyByte)
{
    // Splits at every index, including 0 and the full size, so either feed may be empty; the
    // second feed always completes.
    for (qsizetype split = 0; split <= postRequest.size(); ++split) {
        SCOPED_TRACE(split);
        HttpRequest request;
        request.feed(QByteArrayView(postRequest).first(split));
        EXPECT_EQ(request.feed(QByteArrayView(postRequest).sliced(split)), State::Complete);
        EXPECT_EQ(request.body(), "hello");
    }
    HttpRequest request;
    // Fed one byte at a time, the request stays Incomplete until its last body byte.
    for (qsizetype i = 0; i < postRequest.size(); ++i)
        ASSERT_EQ(request.feed(QByteArrayView(postRequest).sliced(i, 1)),
            i + 1 == postRequest.size() ? State::Complete : State::Incomplete)
            << i;
    EXPECT_EQ(request.method(), QStringLiteral("POST"));
    EXPECT_EQ(request.path(), QStringLiteral("/mcp/abc"));
    EXPECT_EQ(request.host(), QStringLiteral("127.0.0.1:9"));
    EXPECT_EQ(request.bearerToken(), QStringLiteral("tok"));
    EXPECT_FALSE(request.hasOrigin());
    // Bytes after the body are never looked at.
    EXPECT_EQ(request.feed("GET / HTTP/1.1\r\n\r\n"), State::Complete);
    EXPECT_EQ(request.body(), "hello");
}

TEST(HttpRequestTests, Cases)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        State state;
        QByteArray body = {};
        QString method = {};
        QString path = {};
    };
    // The largest body allowed is 4194304 bytes, so one byte more is Invalid. Bytes past the
    // length are ignored, and when Content-Length repeats, the last one wins.
    const Case cases[] = {
        { "no Content-Length: complete at the header end", "DELETE /mcp/t HTTP/1.1\r\n\r\nextra",
            State::Complete, "", "DELETE", "/mcp/t" },
        { "any letter case, blanks around", "POST /a HTTP/1.1\r\n \tcOnTeNt-LeNgTh\t:  3 \r\n\r\nabcdef",
            State::Complete, "abc" },
        { "a leading plus", "POST /a HTTP/1.1\r\nContent-Length: +2\r\n\r\nabc", State::Complete, "ab" },
        { "the last Content-Length counts",
            "POST /a HTTP/1.1\r\nContent-Length: 9\r\nContent-Length: 1\r\n\r\nxy", State::Complete, "x" },
        { "a body still coming", "POST /a HTTP/1.1\r\nContent-Length: 4\r\n\r\nab", State::Incomplete },
        { "minus one", "POST /a HTTP/1.1\r\nContent-Length: -1\r\n\r\n", State::Invalid },
        { "too large", "POST /a HTTP/1.1\r\nContent-Length: 4194305\r\n\r\n", State::Invalid },
        { "the largest body is allowed to come", "POST /a HTTP/1.1\r\nContent-Length: 4194304\r\n\r\n",
            State::Incomplete },
        { "letters", "POST /a HTTP/1.1\r\nContent-Length: 1x\r\n\r\nab", State::Invalid },
        { "spaces only", "POST /a HTTP/1.1\r\nContent-Length:   \r\n\r\nab", State::Invalid },
        { "past 64 bits", "POST /a HTTP/1.1\r\nContent-Length: 99999999999999999999\r\n\r\n",
            State::Invalid },
        { "no version", "POST /mcp/t\r\n\r\n", State::Complete, "", "POST", "/mcp/t" },
        { "one word", "POST\r\n\r\n", State::Invalid },
        { "bare LF never ends the header", "POST /a HTTP/1.1\nHost: x\n\n", State::Incomplete },
        { "only a query", "GET ?x=1 HTTP/1.1\r\n\r\n", State::Complete, "", "GET", "x=1" },
        { "method as sent", "post /a HTTP/1.1\r\n\r\n", State::Complete, "", "post", "/a" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HttpRequest request;
        EXPECT_EQ(request.feed(c.bytes), c.state);
        // Only complete requests are checked further.
        if (c.state != State::Complete)
            continue;
        EXPECT_EQ(request.body(), c.body);
        // Method and path are checked only for cases that give a method.
        if (!c.method.isEmpty()) {
            EXPECT_EQ(request.method(), c.method);
            EXPECT_EQ(request.path(), c.path);
        }
    }
}

TEST(HttpRequestTests, HeadersThatDecideWhoAsks)
{
    HttpRequest request;
    request.feed(
        "POST /mcp HTTP/1.1\r\nhost:\tlocalhost:80 \r\nOrigin:\r\nauthorization: bearer abc\r\n\r\n");
    EXPECT_EQ(request.host(), QStringLiteral("localhost:80"));
    EXPECT_TRUE(request.hasOrigin()); // even empty
    EXPECT_EQ(request.bearerToken(), QStringLiteral("abc"));

    HttpRequest plain;
    plain.feed("POST /mcp HTTP/1.1\r\nAuthorization: Basic abc\r\n\r\n");
    // Without a Host header host is empty, and a Basic scheme gives no bearer token.
    EXPECT_FALSE(plain.host());
    EXPECT_TRUE(plain.bearerToken().isEmpty());
}

TEST(HttpRequestTests, AHeaderThatNeverEndsIsGivenUpPastTheLimit)
{
    HttpRequest request;
    // Each filler line is over 1 MiB. The loop stops at the first state that is not Incomplete,
    // and the parser must give up with Invalid within five such lines.
    const QByteArray line = "X-Filler: " + QByteArray(1 << 20, 'a') + "\r\n";
    State state = request.feed("POST /a HTTP/1.1\r\n");
    for (int i = 0; i < 5 && state == State::Incomplete; ++i)
        state = request.feed(line);
    EXPECT_EQ(state, State::Invalid);
}

} // namespace
} // namespace qh
