/*
 * Checks how source icons are fetched and how sources are drawn. Favicons builds an icon address
 * from a service URL and a domain. It fetches icons from a loopback HTTP server on a pool of its
 * own, reports each icon that arrives and remembers domains that failed. SourceStrip paints one
 * disc per source, showing an icon where one is given and a monogram otherwise. SourceTile and
 * SourceTiles open only web links, copy any link, size themselves to their text and are saved as
 * specimens in both paper themes.
 */
#include "Design/Theme/DeckTheme.h"
#include "Faces/Favicons.h"
#include "Faces/SourceStrip.h"
#include "Faces/SourceTiles.h"
#include "Support/ThreadPoolRunner.h"
#include "app/Design/WidgetShot.h"
#include "core/Providers/LoopbackHttpServer.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace qh;
using namespace std::chrono_literals;

namespace {

// Encodes a square of one colour as PNG bytes, so the loopback server can serve a real image and a
// test can check its middle pixel.
QByteArray pngOf(const QColor& colour, int side = 16)
{
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

WebSource webSource(int i, const QString& domain = {})
{
    return { QStringLiteral("https://site%1.org/page").arg(i), QStringLiteral("Page %1").arg(i),
        domain.isEmpty() ? QStringLiteral("site%1.org").arg(i) : domain, QStringLiteral("An excerpt."),
        QStringLiteral("A claim.") };
}

// Icons from a loopback service, fetched on a pool of their own.
struct IconService {
    test::LoopbackHttpServer server;
    // The pool the icon fetches run on. Tests call waitForDone on it before they count requests.
    ThreadPoolRunner runner { 2 };
    // Both address filters accept every address, so requests to the loopback server's address pass
    // them. The two timeouts are ten seconds each.
    Favicons favicons { server.url(),
        WebFetcher(
            WebFetcher::systemResolver, [](const QHostAddress&) { return true; },
            [](const QHostAddress&) { return true; }, { 10s, 10s }),
        runner };
};

} // namespace

// An accepted domain maps to the service URL plus "ip3/", the domain and ".ico". Rejected domains
// include an empty one and any with a path, query, fragment, port or user part. Raw non-ASCII is
// rejected, but its punycode form is accepted. Empty labels, a label that starts or ends with a
// hyphen, spaces and percent escapes are rejected too. A trailing dot is allowed.
TEST(Favicons, OnlyPlainHostNamesGetAnAddress)
{
    struct Case {
        const char* domain;
        bool fetched;
    };
    const Case cases[] = {
        { "example.com", true },
        { "News.Example.CO.uk", true },
        { "xn--bcher-kva.de", true },
        { "a-b.example.", true },
        { "", false },
        { "../admin", false },
        { "example.com/../../x", false },
        { "example.com?x=1", false },
        { "example.com#top", false },
        { "example.com:8080", false },
        { "user@example.com", false },
        { "b\u00FCcher.de", false },
        { "a..b", false },
        { "-bad.com", false },
        { "bad-.com", false },
        { "exa mple.com", false },
        { "%2e%2e", false },
    };
    const QUrl service(QStringLiteral("https://icons.example.net/"));
    for (const Case& c : cases) {
        const QString domain = QString::fromUtf8(c.domain);
        SCOPED_TRACE(c.domain);
        const std::optional<QUrl> address = Favicons::iconAddress(service, domain);
        EXPECT_EQ(address.has_value(), c.fetched);
        if (address) {
            // The domain goes in as given, with its letter case and trailing dot, so
            // "a-b.example." becomes ".../ip3/a-b.example..ico".
            EXPECT_EQ(
                address->toString(), QStringLiteral("https://icons.example.net/ip3/") + domain + ".ico");
        }
    }
}

// Of three domains, one serves a PNG, one serves bytes that are not an image, and one gets a 404.
// Only the PNG emits arrived. The other two end up in hasFailed. Asking again sends nothing, so
// the server sees exactly three requests.
TEST(Favicons, FetchesADomainOnceAndRemembersFailures)
{
    IconService service;
    service.server.respondWith([](const test::RecordedRequest& request) {
        if (request.path == "/ip3/good.org.ico")
            return test::ScriptedReply::whole(200, pngOf(Qt::red), "image/png");
        if (request.path == "/ip3/junk.org.ico")
            return test::ScriptedReply::whole(200, "not an image", "image/x-icon");
        return test::ScriptedReply::whole(404, "", "text/plain");
    });
    Favicons& favicons = service.favicons;
    QSignalSpy arrived(&favicons, &Favicons::arrived);
    // Read before any icon is decoded, so the value can be compared after the decode.
    const int readerLimit = QImageReader::allocationLimit();

    // The first ask starts the fetch and returns a null image while the fetch is in flight.
    EXPECT_TRUE(favicons.icon(QStringLiteral("good.org")).isNull()); // loading
    EXPECT_TRUE(favicons.icon(QStringLiteral("missing.org")).isNull());
    EXPECT_TRUE(favicons.icon(QStringLiteral("junk.org")).isNull());
    ASSERT_TRUE(test::waitFor([&] { return !arrived.isEmpty(); }, 10000));
    // The arrived signal carries the domain as its first argument.
    EXPECT_EQ(arrived.first().first().toString(), QStringLiteral("good.org"));
    const QImage icon = favicons.icon(QStringLiteral("good.org"));
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(icon.pixelColor(8, 8), QColor(Qt::red));
    // The image reader's allocation limit belongs to the whole program: a decoded icon
    // leaves it as it was, so a large picture still reads afterwards.
    EXPECT_EQ(QImageReader::allocationLimit(), readerLimit);

    ASSERT_TRUE(test::waitFor(
        [&] {
            return favicons.hasFailed(QStringLiteral("missing.org"))
                && favicons.hasFailed(QStringLiteral("junk.org"));
        },
        10000));
    // Asked again, nothing is fetched again: the failures stay monograms.
    EXPECT_TRUE(favicons.icon(QStringLiteral("missing.org")).isNull());
    // The image returned here is ignored. The call only has to show that asking again for a cached
    // domain sends no new request.
    favicons.icon(QStringLiteral("good.org"));
    service.runner.waitForDone();
    // Waiting for the pool and then processing events lets any late request or queued arrival land
    // before the counts are checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(service.server.requests().size(), 3);
    EXPECT_EQ(arrived.size(), 1);
}

// A domain that iconAddress rejects is marked failed on the very first ask, and the server never
// receives a request.
TEST(Favicons, ABadDomainSendsNothing)
{
    IconService service;
    for (const char* domain : { "../../etc/passwd", "x.org/../../admin?", "b\u00FCcher.de" }) {
        EXPECT_TRUE(service.favicons.icon(QString::fromUtf8(domain)).isNull());
        EXPECT_TRUE(service.favicons.hasFailed(QString::fromUtf8(domain)));
    }
    service.runner.waitForDone();
    EXPECT_TRUE(service.server.requests().isEmpty());
}

// The monogram is the domain's first whole character in upper case. An empty domain gives a middle
// dot, and a leading digit stays as it is.
TEST(SourceStrip, MonogramIsTheFirstWholeCharacterUpperCased)
{
    struct Case {
        const char* domain;
        const char* letter;
    };
    const Case cases[] = {
        { "example.com", "E" },
        { "", "\u00B7" },
        { "\u00E9cole.fr", "\u00C9" },
        { "e\u0301cole.fr", "E\u0301" }, // a letter and its combining accent stay together
        { "\U0001F600.ws", "\U0001F600" }, // not half a surrogate pair
        { "1password.com", "1" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.domain);
        EXPECT_EQ(SourceStrip::monogram(QString::fromUtf8(c.domain)), QString::fromUtf8(c.letter));
    }
}

TEST(SourceStrip, AnArrivedIconReplacesItsMonogram)
{
    // A strip of two sources painted on a 200 × 30 canvas, first with a blue icon for the second
    // source only and then with no icons. Pixel (19, 7) lies inside the second disc, since 12 +
    // 7.5 = 19.5.
    const DeckTheme theme = DeckTheme::paperLight();
    QImage blue(16, 16, QImage::Format_ARGB32);
    blue.fill(Qt::blue);
    const QList<WebSource> sources { webSource(1), webSource(2) };
    const auto painted = [&](const QList<QImage>& icons) {
        QImage canvas(200, 30, QImage::Format_ARGB32);
        canvas.fill(theme.card);
        QPainter painter(&canvas);
        SourceStrip(sources, theme, 200, icons).paint(painter, QPointF(0, 0));
        return canvas;
    };
    // The second disc starts 12 points in; its middle is 7.5 points further.
    const QImage withIcon = painted({ QImage(), blue });
    // An empty icon list leaves both discs on their monograms, so that pixel is not blue.
    const QImage without = painted({});
    EXPECT_EQ(withIcon.pixelColor(19, 7), QColor(Qt::blue));
    EXPECT_NE(without.pixelColor(19, 7), QColor(Qt::blue));
    EXPECT_NE(withIcon.pixelColor(7, 7), QColor(Qt::blue)); // the first still its monogram
}

// openPage reaches the callback only for http and https URLs that have a host. The scheme's letter
// case does not matter, and surrounding spaces are tolerated. The tooltip and copyLink both use
// the stored string exactly as written, even when it is not a URL.
TEST(SourceTile, OpensOnlyWebPagesAndCopiesAnyLink)
{
    struct Case {
        const char* url;
        bool opens;
    };
    const Case cases[] = {
        { "https://example.com/a?b=1#c", true },
        { "HTTP://example.com", true },
        { "  https://example.com/padded  ", true },
        { "file:///usr/bin/xterm", false },
        { "javascript:alert(1)", false },
        { "mailto:someone@example.com", false },
        { "ftp://example.com/x", false },
        { "https://", false },
        { "https:///path-only", false },
        { "not a url at all", false },
        { "", false },
    };
    const DeckTheme theme = DeckTheme::paperLight();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        WebSource source = webSource(1);
        source.url = QString::fromUtf8(c.url);
        QList<QUrl> opened;
        SourceTile tile(1, source, theme, nullptr, nullptr, [&](const QUrl& url) { opened.append(url); });
        tile.openPage();
        EXPECT_EQ(opened.size(), c.opens ? 1 : 0);
        EXPECT_EQ(tile.toolTip(), source.url);
        // The clipboard is seeded so copyLink must overwrite it. In the empty case the clipboard
        // must end up empty.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        tile.copyLink();
        EXPECT_EQ(QGuiApplication::clipboard()->text(), source.url);
    }
}

// The second source shares the first one's domain. Each tile still gets its own name ("title,
// domain"), in source order. A click on the middle tile opens its URL exactly once.
TEST(SourceTiles, NumbersTilesInOrderAndAClickOpensTheTile)
{
    const DeckTheme theme = DeckTheme::paperLight();
    const QList<WebSource> sources { webSource(1), webSource(2, QStringLiteral("site1.org")), webSource(3) };
    QList<QUrl> opened;
    SourceTiles tiles(sources, theme, nullptr, nullptr, [&](const QUrl& url) { opened.append(url); });
    // The height comes from heightForWidth at the same width, so all three tiles fit.
    tiles.resize(460, tiles.heightForWidth(460));
    tiles.show();
    ASSERT_EQ(tiles.tiles().size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(tiles.tiles().at(i)->accessibleName(), sources.at(i).title + ", " + sources.at(i).domain);
    // Clicking is only meaningful once the window is exposed and can receive the mouse event.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tiles));
    QTest::mouseClick(tiles.tiles().at(1), Qt::LeftButton);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first(), QUrl(sources.at(1).url));
}

// At width 400, the title stops growing the tile after two lines, so 200 and 400 repeated words
// give the same height. The excerpt is capped in the same way. The claim is not cut, so doubling
// it makes the tile taller.
TEST(SourceTile, TitleAndExcerptAreCutButAClaimGrowsTheTile)
{
    const DeckTheme theme = DeckTheme::paperLight();
    const QString words = QStringLiteral("word ").repeated(200);
    const auto height = [&](const QString& title, const QString& claim, const QString& snippet) {
        WebSource source = webSource(1);
        source.title = title;
        source.claim = claim;
        source.snippet = snippet;
        return SourceTile(1, source, theme, nullptr).heightForWidth(400);
    };
    const int plain = height(QStringLiteral("Short"), {}, {});
    EXPECT_EQ(height(words, {}, {}), height(words + words, {}, {})); // two lines at most
    EXPECT_GT(height(words, {}, {}), plain);
    EXPECT_EQ(height(QStringLiteral("Short"), {}, words), height(QStringLiteral("Short"), {}, words + words));
    EXPECT_LT(height(QStringLiteral("Short"), words, {}), height(QStringLiteral("Short"), words + words, {}));
}

// For the light and dark themes, one fully cited source and one bare source are laid out at width
// 460. The first tile is forced into hover, and the grab is saved as a specimen.
TEST(SourceTiles, Specimens)
{
    QImage red(16, 16, QImage::Format_ARGB32);
    red.fill(QColor(200, 60, 40));
    for (const DeckTheme& theme : { DeckTheme::paperLight(), DeckTheme::paperDark() }) {
        WebSource cited = webSource(1, QStringLiteral("example.com"));
        cited.title = QStringLiteral("A neighbourhood dinner pilot: what worked in three cities");
        cited.claim = QStringLiteral("Shared cooking cuts the cost per guest by half.");
        cited.snippet
            = QStringLiteral("Over six weeks, forty households cooked in turns and shared the bill.");
        WebSource bare = webSource(2, QString());
        // webSource fills in a domain when given an empty one, so the domain is cleared afterwards
        // to make the source truly bare.
        bare.domain.clear();
        bare.claim.clear();
        bare.snippet.clear();
        SourceTiles tiles({ cited, bare }, theme, nullptr);
        tiles.resize(460, tiles.heightForWidth(460));
        // setHoverNow jumps straight to full hover without animation, which lets the grab show the
        // hovered look at once.
        tiles.tiles().first()->setHoverNow(true);
        EXPECT_DOUBLE_EQ(tiles.tiles().first()->hoverAmount(), 1.0);
        test::saveSpecimen(tiles.grab().toImage(), theme.isDark ? "source-tiles-dark" : "source-tiles-light");
    }
}
