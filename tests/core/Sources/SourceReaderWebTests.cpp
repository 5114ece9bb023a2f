/*
 * Tests web reading against a loopback HTTP server. PublicAddress decides which IP addresses count
 * as public, and WebFetcher, built from a resolver and two address checks, fetches what
 * SourceReader::readWeb turns into a SourceDoc. RecordingResolver maps every host name to the
 * server and records the names, so a test can show that the URL's name is resolved yet still sent
 * as the Host header. Each read runs on a worker thread through onWorker with no cancellation.
 */
#include "Sources/PublicAddress.h"
#include "Sources/SourceReader.h"
#include "Sources/WebFetcher.h"
#include "core/Providers/LoopbackHttpServer.h"
#include "core/Sources/SourceFixtures.h"

#include <gtest/gtest.h>

#include <QMutex>

#include <future>
#include <thread>

namespace qh {
namespace {

using namespace std::chrono_literals;
using test::LoopbackHttpServer;
using test::onWorker;
using test::ScriptedReply;

TEST(PublicAddress, RefusesEveryPrivateRange)
{
    struct Case {
        const char* address;
        bool isPublic;
    };
    const Case cases[] = {
        { "127.0.0.2", false },
        { "::1", false },
        { "::ffff:10.0.0.1", false },
        { "169.254.169.254", false },
        { "100.64.0.1", false },
        { "fd00::1", false },
        { "fe80::1", false },
        { "10.1.2.3", false },
        { "172.31.255.255", false },
        { "192.168.0.1", false },
        { "0.0.0.0", false },
        { "::", false },
        { "224.0.0.251", false },
        { "ff02::1", false },
        { "255.255.255.255", false },
        { "64:ff9b::7f00:1", false },
        { "2002:c0a8:0101::1", false },
        { "93.184.216.34", true },
        { "172.32.0.1", true },
        { "100.128.0.1", true },
        { "::ffff:93.184.216.34", true },
        { "2606:2800:220:1:248:1893:25c8:1946", true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(PublicAddress::isPublic(QHostAddress(QString::fromLatin1(c.address))), c.isPublic);
    }
}

// Resolves every name to the loopback server and records the names asked for.
struct RecordingResolver {
    // The list and mutex sit behind shared_ptr, so every copy of the struct, including the one the
    // lambda captures, appends to one list under one lock.
    std::shared_ptr<QStringList> asked = std::make_shared<QStringList>();
    std::shared_ptr<QMutex> lock = std::make_shared<QMutex>();
    QHostAddress answer { QHostAddress::LocalHost };

    WebFetcher::Resolver resolver() const
    {
        // Capturing *this copies answer and both shared pointers; the resolver runs on the worker
        // thread, hence the lock.
        return [*this](const QString& host) -> Expected<QList<QHostAddress>, QString> {
            QMutexLocker locked(lock.get());
            asked->append(host);
            return QList<QHostAddress> { answer };
        };
    }
};

// Passes every address for both checks so the loopback server can be reached.
bool anyAddress(const QHostAddress&)
{
    return true;
}

class WebReadTest : public ::testing::Test {
protected:
    // The stalled-reply test passes shorter limits than these defaults.
    WebFetcher openFetcher(HttpLimits limits = { 5s, 10s }) const
    {
        return WebFetcher(resolver.resolver(), anyAddress, anyAddress, limits);
    }
    Expected<SourceDoc, SourceReadError> read(const QUrl& url, const WebFetcher& fetcher) const
    {
        return onWorker([&] { return SourceReader::readWeb(url, fetcher, CancellationToken::none()); });
    }

    LoopbackHttpServer server;
    RecordingResolver resolver;
};

const QByteArray tidePage
    = "<html><head><title>Tide &amp; Time</title>"
      "<meta name=\"description\" content=\"Tables for the harbour.\"></head>"
      "<body><nav>menu</nav><p>High water comes twice a day at every pier.</p></body></html>";

TEST_F(WebReadTest, ConnectsToTheCheckedAddressUnderItsOwnName)
{
    server.enqueue(ScriptedReply::whole(200, tidePage, "text/html; charset=utf-8"));
    QUrl url = server.url("/tides");
    // The host becomes a name only the recording resolver knows, so the read succeeds only by
    // connecting to the resolved address.
    url.setHost("pages.example");
    const auto doc = read(url, openFetcher());
    ASSERT_TRUE(doc) << doc.error().description().toStdString();
    EXPECT_EQ(doc->kind, SourceDoc::Kind::Web);
    EXPECT_EQ(doc->name, "Tide & Time");
    EXPECT_EQ(doc->location, url.toString());
    // The text opens with the meta description and a blank line, then the page text with nav
    // dropped and the head's title included.
    EXPECT_EQ(
        doc->text, "Tables for the harbour.\n\n Tide & Time High water comes twice a day at every pier.");

    EXPECT_EQ(*resolver.asked, QStringList { "pages.example" });
    ASSERT_EQ(server.requests().size(), 1);
    const auto sent = server.requests().first();
    EXPECT_EQ(sent.path, "/tides");
    // The Host header carries the URL's name and port, not the resolved address.
    EXPECT_EQ(sent.headers.value("host"), "pages.example:" + QByteArray::number(url.port()));
    EXPECT_EQ(sent.headers.value("user-agent"), "Mozilla/5.0 (X11; Linux) Quillhaven");
}

TEST_F(WebReadTest, LinkedPagesReachPublicAddressesOnly)
{
    const auto refused = read(server.url("/"), WebFetcher::forLinkedPages());
    EXPECT_EQ(refused.error(), SourceReadError::fetch("it points to a private network address"));
    EXPECT_TRUE(server.requests().isEmpty());

    // A private address the person typed is read, but not one a redirect leads to.
    server.enqueue(ScriptedReply::redirect(302, server.url("/inside")));
    // The first request goes out and the redirect's target fails the second check, so exactly one
    // request is recorded.
    const WebFetcher typed(resolver.resolver(), anyAddress, PublicAddress::isPublic, { 5s, 10s });
    EXPECT_EQ(read(server.url("/outside"), typed).error(),
        SourceReadError::fetch("it points to a private network address"));
    EXPECT_EQ(server.requests().size(), 1);

    // A name is refused when any of its addresses is private, before anything is sent.
    const WebFetcher linked(
        [](const QString&) {
            return Expected<QList<QHostAddress>, QString>(
                QList<QHostAddress> { QHostAddress("93.184.216.34"), QHostAddress("::ffff:192.168.1.1") });
        },
        PublicAddress::isPublic, PublicAddress::isPublic, { 5s, 10s });
    // The request count is still 1 from the step before, so nothing was sent for this name.
    EXPECT_EQ(read(QUrl("https://pages.example/"), linked).error(),
        SourceReadError::fetch("it points to a private network address"));
    EXPECT_EQ(server.requests().size(), 1);

    // A file: URL is refused as unsupported whatever the address checks allow.
    EXPECT_EQ(read(QUrl("file:///etc/passwd"), openFetcher()).error(), SourceReadError::unsupported());
}

TEST_F(WebReadTest, FollowsFiveRedirectsAndNoMore)
{
    for (int hop = 0; hop < 5; ++hop)
        server.enqueue(ScriptedReply::redirect(301, server.url(QString("/hop%1").arg(hop + 1))));
    server.enqueue(ScriptedReply::whole(200, tidePage, "text/html"));
    // Five redirects and the page make six requests, and location stays the starting URL rather
    // than the last hop.
    const auto five = read(server.url("/start"), openFetcher());
    ASSERT_TRUE(five) << five.error().description().toStdString();
    EXPECT_EQ(five->location, server.url("/start").toString());
    EXPECT_EQ(server.requests().size(), 6);

    for (int hop = 0; hop < 6; ++hop)
        server.enqueue(ScriptedReply::redirect(307, server.url(QString("/again%1").arg(hop + 1))));
    // Six redirects in a row: the sixth is not followed, adding 6 requests for 12 in all.
    EXPECT_EQ(read(server.url("/again"), openFetcher()).error(),
        SourceReadError::fetch("it redirects too many times"));
    EXPECT_EQ(server.requests().size(), 12);
}

TEST_F(WebReadTest, StatusesAndFailures)
{
    server.enqueue(ScriptedReply::whole(404, "gone", "text/html"));
    const auto missing = read(server.url("/missing"), openFetcher());
    EXPECT_EQ(missing.error().description(), "Couldn't load that page: HTTP 404");

    // One byte over maxBodyBytes is refused, with the limit named in the message.
    server.enqueue(ScriptedReply::whole(200, QByteArray(WebFetcher::maxBodyBytes + 1, 'x'), "text/plain"));
    EXPECT_EQ(read(server.url("/huge"), openFetcher()).error().description(),
        "Couldn't load that page: it is larger than 64 MB");

    ScriptedReply stalled;
    // The headers promise 1000 bytes, only a few arrive and the connection stays open, so the
    // shorter limits make the read time out.
    stalled.pieces = { "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 1000\r\n\r\n<p>" };
    stalled.holdOpen = true;
    server.enqueue(stalled);
    const auto timedOut = read(server.url("/stalled"), openFetcher({ 300ms, 1s }));
    EXPECT_EQ(timedOut.error(), SourceReadError::failure("The request timed out."));
}

TEST_F(WebReadTest, ReadsPdfsByTypeOrAddress)
{
    const QByteArray words = "Minutes of the harbour board, with every decision it took.";
    // The content type marks this as a PDF though the path has no extension; the name comes from
    // the PDF's own title and the text carries page markers.
    server.enqueue(ScriptedReply::whole(200, test::tinyPdf({ words }, "Board Minutes"), "application/pdf"));
    const auto byType = read(server.url("/download?id=7"), openFetcher());
    ASSERT_TRUE(byType) << byType.error().description().toStdString();
    EXPECT_EQ(byType->kind, SourceDoc::Kind::Web);
    EXPECT_EQ(byType->name, "Board Minutes");
    EXPECT_EQ(byType->pages, 1);
    EXPECT_TRUE(byType->text.startsWith("[p. 1]\n" + words));

    server.enqueue(ScriptedReply::whole(200, test::tinyPdf({ words }), "application/octet-stream"));
    // With octet-stream, the .PDF ending in any case marks a PDF, and with no title the file name
    // is spelled out.
    const auto byAddress = read(server.url("/files/annual-report.PDF"), openFetcher());
    ASSERT_TRUE(byAddress) << byAddress.error().description().toStdString();
    EXPECT_EQ(byAddress->name, "Annual Report");

    server.enqueue(ScriptedReply::whole(200, test::tinyPdf({ words }), "application/pdf"));
    const auto bare = read(server.url("/"), openFetcher());
    ASSERT_TRUE(bare);
    // With neither title nor file name, the host becomes the name.
    EXPECT_EQ(bare->name, "127.0.0.1");

    server.enqueue(ScriptedReply::whole(200, "%PDF-1.4 broken", "application/pdf"));
    // Bytes that claim to be PDF but cannot be parsed give unsupported rather than a fetch error.
    EXPECT_EQ(read(server.url("/broken.pdf"), openFetcher()).error(), SourceReadError::unsupported());
}

} // namespace
} // namespace qh
