/*
 * Checks PageAddress, which maps page-scheme request URLs to files under a canonical site root,
 * picks that root from a page inside a folder, builds encoded addresses back from file paths,
 * turns request paths into relative snapshot paths and chooses content types. The fixture builds a
 * real temporary tree with symbolic links leading in and out of the site, so each mapping is
 * checked against what link resolution actually gives. The address, snapshot and type tests use
 * fixed strings and need none of those files.
 */
#include "Pages/PageAddress.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace qh {
namespace {

// /work/site with pages, a folder with an index, links in and out, and /work/site2
// beside it, whose name begins with the site's.
class PageAddressTest : public ::testing::Test {
protected:
    // Each name becomes an empty file after its parent folders exist; the .keep files only make
    // empty and escape into folders. The links are made after their targets, and site is read
    // canonical last, so expected paths compare equal to paths whose links were resolved.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        for (const char* name : { "site/index.html", "site/about/team page.html", "site/docs/index.html",
                 "site/empty/.keep", "site/escape/.keep", "site2/index.html", "secret.txt" }) {
            const QString path = dir.filePath(QString::fromUtf8(name));
            QDir().mkpath(QFileInfo(path).path());
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        // out.txt leads outside the site, home.html stays inside it, and over leads into the
        // sibling site2.
        QFile::link(dir.filePath("secret.txt"), dir.filePath("site/out.txt"));
        QFile::link(dir.filePath("site/index.html"), dir.filePath("site/home.html"));
        QFile::link(dir.filePath("site2"), dir.filePath("site/over"));
        // A folder whose index.html is a link out of the site.
        QFile::link(dir.filePath("secret.txt"), dir.filePath("site/escape/index.html"));
        site = QFileInfo(dir.filePath("site")).canonicalFilePath();
    }

    // fromEncoded keeps escapes such as %2F and %00 as written, so PageAddress does the decoding
    // itself; an empty path gives an address with no path at all.
    QUrl request(const char* encodedPath) const
    {
        return QUrl::fromEncoded(QByteArray("quillhaven-page://site") + encodedPath);
    }

    QTemporaryDir dir;
    QString site;
};

TEST_F(PageAddressTest, RequestsMapToFilesInsideTheRootOnly)
{
    // Escapes are decoded before the path is resolved, so /docs%2F..%2Findex.html ends at the
    // site's own index.html while /..%2F..%2Fsecret.txt climbs two levels out and is refused.
    // %252e%252e decodes once, to a folder literally named %2e%2e; a decoded NUL is refused; a
    // malformed escape such as %zz is kept as written.
    const struct {
        const char* path;
        std::optional<QString> expected; // relative to the site; none: refused
    } cases[] = {
        { "/", QStringLiteral("index.html") },
        { "", QStringLiteral("index.html") },
        { "/docs", QStringLiteral("docs/index.html") },
        { "/docs/", QStringLiteral("docs/index.html") },
        { "/about/team%20page.html", QStringLiteral("about/team page.html") },
        { "/missing.css", QStringLiteral("missing.css") }, // missing files are found missing by the read
        { "/home.html", QStringLiteral("index.html") }, // a link inside is followed
        { "/out.txt", std::nullopt }, // a link out is refused
        { "/over/index.html", std::nullopt },
        { "/escape/", std::nullopt }, // the folder's index.html leads out
        { "/escape", std::nullopt },
        { "/..%2F..%2Fsecret.txt", std::nullopt },
        { "/docs/..%2F..%2Fsecret.txt", std::nullopt },
        { "/%2e%2e/secret.txt", std::nullopt },
        { "/%2e%2e/site2/index.html", std::nullopt }, // a sibling whose name begins with the site's
        { "/docs%2F..%2Findex.html", QStringLiteral("index.html") },
        { "/a%00b.html", std::nullopt },
        { "/index.html%00.png", std::nullopt },
        { "/%252e%252e/secret.txt", QStringLiteral("%2e%2e/secret.txt") }, // decoded once only
        { "/bad%zzescape.html", QStringLiteral("bad%zzescape.html") },
    };
    // A folder is served by its index, so /docs and /docs/ both become site/docs/index.html; a
    // missing file still gets a path.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const std::optional<QString> file = PageAddress::file(request(c.path), site);
        if (!c.expected) {
            EXPECT_FALSE(file) << qPrintable(file.value_or(QString()));
            continue;
        }
        EXPECT_EQ(file, site + u'/' + *c.expected);
    }
    // Before a root is set nothing is found.
    EXPECT_FALSE(QFileInfo::exists(PageAddress::file(request("/index.html"), "/nonexistent").value_or("")));
}

TEST_F(PageAddressTest, TheRootIsTheFolderOfAPageInsideIt)
{
    // The folder may carry a trailing slash or a .. step, and the page may be reached through a
    // link inside; each gives the canonical site.
    EXPECT_EQ(PageAddress::root(dir.filePath("site"), dir.filePath("site/index.html")), site);
    EXPECT_EQ(PageAddress::root(dir.filePath("site/"), dir.filePath("site/docs/index.html")), site);
    EXPECT_EQ(PageAddress::root(dir.filePath("site/docs/.."), dir.filePath("site/home.html")), site);
    // Outside the folder nothing is served: no parent folder stands in for it.
    EXPECT_FALSE(PageAddress::root(dir.filePath("site"), dir.filePath("site2/index.html")));
    EXPECT_FALSE(PageAddress::root(dir.filePath("site"), dir.filePath("secret.txt")));
    // out.txt lies in the site folder but resolves to secret.txt outside it, so the page's
    // resolved place is what counts.
    EXPECT_FALSE(PageAddress::root(dir.filePath("site"), dir.filePath("site/out.txt")));
    // An empty folder gives no root.
    EXPECT_FALSE(PageAddress::root(QString(), dir.filePath("site/index.html")));
}

TEST_F(PageAddressTest, AddressesEncodeEachPieceOfTheRelativePath)
{
    // Each piece relative to /work/site is encoded on its own, so #, ?, % and ; are escaped while
    // brackets are encoded and the other sub-delimiters, colon and @ stay as they are. Non-ASCII
    // letters go out as UTF-8 bytes, doubled slashes collapse, and the root itself maps to /.
    const struct {
        QString file;
        const char* expected;
    } cases[] = {
        { "/work/site/index.html", "quillhaven-page://site/index.html" },
        { "/work/site/about/team page.html", "quillhaven-page://site/about/team%20page.html" },
        { "/work/site/a#b?c%d;e.html", "quillhaven-page://site/a%23b%3Fc%25d%3Be.html" },
        { "/work/site/[x]:@!$&'()*+,=~.html", "quillhaven-page://site/%5Bx%5D:@!$&'()*+,=~.html" },
        { QStringLiteral("/work/site/café/ö.html"), "quillhaven-page://site/caf%C3%A9/%C3%B6.html" },
        { "/work/site//docs//x.html", "quillhaven-page://site/docs/x.html" },
        { "/work/site", "quillhaven-page://site/" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        // The fixture creates nothing under /work/site, so these cases check the mapping on the
        // strings alone.
        const QUrl address = PageAddress::address(c.file, "/work/site");
        EXPECT_EQ(address.toEncoded(), QByteArray(c.expected));
    }
}

TEST_F(PageAddressTest, SnapshotPathsAreDecodedOnceAndNeverClimb)
{
    // snapshotPath takes no root, so a folder is known only by a trailing slash. Dot steps and
    // doubled slashes drop out, and an encoded .. or NUL gives no path.
    const struct {
        const char* path;
        std::optional<QString> expected;
    } cases[] = {
        { "/", QStringLiteral("index.html") },
        { "/docs/", QStringLiteral("docs/index.html") },
        { "/docs", QStringLiteral("docs") }, // tried as a file first
        { "/about/team%20page.html", QStringLiteral("about/team page.html") },
        { "/./a//b.css", QStringLiteral("a/b.css") },
        { "/..%2Fsecret.txt", std::nullopt },
        { "/a%00b", std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(PageAddress::snapshotPath(request(c.path)), c.expected);
    }
}

TEST_F(PageAddressTest, TypesComeFromTheTableThenTheSystem)
{
    // Extensions match without regard to case. Text types carry charset=utf-8, unknown and empty
    // extensions fall back to application/octet-stream, and pdf is the case taken from the system.
    const struct {
        const char* extension;
        const char* type;
    } cases[] = {
        { "html", "text/html; charset=utf-8" }, { "PNG", "image/png" }, { "png", "image/png" },
        { "svg", "image/svg+xml" }, { "map", "application/json; charset=utf-8" },
        { "gltf", "model/gltf+json; charset=utf-8" }, { "xml", "application/xml" },
        { "mjs", "text/javascript; charset=utf-8" }, { "qzx", "application/octet-stream" },
        { "", "application/octet-stream" }, { "pdf", "application/pdf" }, // from the system's registry
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.extension);
        EXPECT_EQ(PageAddress::contentType(QString::fromUtf8(c.extension)), QString::fromUtf8(c.type));
    }
}

} // namespace
} // namespace qh
