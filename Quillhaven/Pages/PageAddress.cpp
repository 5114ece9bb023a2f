/*
 * Maps between the page files of a served folder and page-scheme addresses, and gives the type of
 * each file it serves. root() picks the folder to serve and address() turns a file into its URL.
 * file() turns a request back into a path checked against links on disk, while snapshotPath() does
 * so purely by text. Every containment test goes through resolved() and isWithin(), so links are
 * followed before a path is judged to be inside the root. mime() and contentType() give the type
 * for an extension.
 */
#include "Pages/PageAddress.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMimeDatabase>

namespace qh::PageAddress {

namespace {

// The path of a request decoded exactly once: "%252F" stays "%2F", and an escape that
// doesn't decode is kept as written.
QString decodedPath(const QUrl& request)
{
    const QByteArray encoded = request.path(QUrl::FullyEncoded).toUtf8();
    return QString::fromUtf8(QByteArray::fromPercentEncoding(encoded));
}

const QHash<QString, QString>& pageTypes()
{
    // This table is checked before the system's MIME registry, so these extensions get these types
    // whatever the system has installed.
    static const QHash<QString, QString> table {
        { QStringLiteral("html"), QStringLiteral("text/html") },
        { QStringLiteral("htm"), QStringLiteral("text/html") },
        { QStringLiteral("css"), QStringLiteral("text/css") },
        { QStringLiteral("js"), QStringLiteral("text/javascript") },
        { QStringLiteral("mjs"), QStringLiteral("text/javascript") },
        { QStringLiteral("json"), QStringLiteral("application/json") },
        { QStringLiteral("map"), QStringLiteral("application/json") },
        { QStringLiteral("svg"), QStringLiteral("image/svg+xml") },
        { QStringLiteral("png"), QStringLiteral("image/png") },
        { QStringLiteral("jpg"), QStringLiteral("image/jpeg") },
        { QStringLiteral("jpeg"), QStringLiteral("image/jpeg") },
        { QStringLiteral("gif"), QStringLiteral("image/gif") },
        { QStringLiteral("webp"), QStringLiteral("image/webp") },
        { QStringLiteral("avif"), QStringLiteral("image/avif") },
        { QStringLiteral("ico"), QStringLiteral("image/x-icon") },
        { QStringLiteral("wasm"), QStringLiteral("application/wasm") },
        { QStringLiteral("woff"), QStringLiteral("font/woff") },
        { QStringLiteral("woff2"), QStringLiteral("font/woff2") },
        { QStringLiteral("ttf"), QStringLiteral("font/ttf") },
        { QStringLiteral("otf"), QStringLiteral("font/otf") },
        { QStringLiteral("mp3"), QStringLiteral("audio/mpeg") },
        { QStringLiteral("wav"), QStringLiteral("audio/wav") },
        { QStringLiteral("ogg"), QStringLiteral("audio/ogg") },
        { QStringLiteral("mp4"), QStringLiteral("video/mp4") },
        { QStringLiteral("webm"), QStringLiteral("video/webm") },
        { QStringLiteral("txt"), QStringLiteral("text/plain") },
        { QStringLiteral("md"), QStringLiteral("text/plain") },
        { QStringLiteral("xml"), QStringLiteral("application/xml") },
        { QStringLiteral("glb"), QStringLiteral("model/gltf-binary") },
        { QStringLiteral("gltf"), QStringLiteral("model/gltf+json") },
    };
    return table;
}

const QString indexFile = QStringLiteral("index.html");

} // namespace

QString prefix()
{
    return QStringLiteral("quillhaven-page://site/");
}

bool isWithin(const QString& path, const QString& base)
{
    // An empty base contains nothing, not even an empty path.
    if (base.isEmpty())
        return false;
    if (path == base)
        return true;
    // The added slash keeps siblings out: with base "/a/b", "/a/b/c" is within but "/a/bc" is not.
    return path.startsWith(base.endsWith(u'/') ? base : base + u'/');
}

QString resolved(const QString& path)
{
    const QString clean = QDir::cleanPath(path);
    QString existing = clean;
    QString rest;
    // Walks up to the longest part of the path that exists and resolves that part.
    while (!existing.isEmpty()) {
        // canonicalFilePath is empty for a path that doesn't exist, so the loop drops the last
        // piece and tries its parent.
        const QString canonical = QFileInfo(existing).canonicalFilePath();
        if (!canonical.isEmpty()) {
            if (rest.isEmpty())
                return canonical;
            // With /r/site a link to /data/site, "/r/site/new/x.html" climbs twice and gives
            // "/data/site/new/x.html".
            return QDir::cleanPath(canonical + u'/' + rest);
        }
        const qsizetype slash = existing.lastIndexOf(u'/');
        // A path with no slash, or with only the leading one left, stops the walk and comes back
        // cleaned but unresolved.
        if (slash <= 0)
            break;
        const QString piece = existing.mid(slash + 1);
        rest = rest.isEmpty() ? piece : piece + u'/' + rest;
        existing = existing.left(slash);
    }
    return clean;
}

std::optional<QString> root(const QString& folder, const QString& page)
{
    // A blank folder, an empty page or any NUL is refused before the file system is asked.
    if (folder.trimmed().isEmpty() || page.isEmpty() || folder.contains(QChar(0)) || page.contains(QChar(0)))
        return std::nullopt;
    const QString base = resolved(folder);
    if (!isWithin(resolved(page), base))
        return std::nullopt;
    return base;
}

QUrl address(const QString& file, const QString& root)
{
    const QString clean = QDir::cleanPath(root);
    // For root "/s" and file "/s/a b/i.html" the remainder is "/a b/i.html", giving
    // "a%20b/i.html"; a file outside the root gets the bare prefix.
    const QString remainder = isWithin(file, clean) ? file.mid(clean.size()) : QString();
    QByteArrayList pieces;
    for (const QString& piece : remainder.split(u'/', Qt::SkipEmptyParts))
        pieces.append(QUrl::toPercentEncoding(piece, QByteArrayLiteral("!$&'()*+,=:@")));
    return QUrl::fromEncoded(prefix().toUtf8() + pieces.join('/'), QUrl::StrictMode);
}

std::optional<QString> file(const QUrl& request, const QString& root)
{
    QString path = decodedPath(request);
    if (path.contains(QChar(0)) || root.contains(QChar(0)))
        return std::nullopt;
    // An empty path, or one ending in "/", asks for the folder's index.html.
    if (path.isEmpty() || path.endsWith(u'/'))
        path += indexFile;
    const QString base = resolved(root);
    // Links and ".." are resolved before the check, so "/../x", or a link leading out of the root,
    // is refused.
    QString candidate = resolved(base + u'/' + path);
    if (!isWithin(candidate, base))
        return std::nullopt;
    // A folder serves its index.html: checked again, since the index itself may be a
    // link that leads elsewhere.
    if (QFileInfo(candidate).isDir()) {
        candidate = resolved(candidate + u'/' + indexFile);
        // An index that resolves to the root itself is refused as well.
        if (!isWithin(candidate, base) || candidate == base)
            return std::nullopt;
    }
    return candidate;
}

std::optional<QString> snapshotPath(const QUrl& request)
{
    const QString path = decodedPath(request);
    if (path.contains(QChar(0)))
        return std::nullopt;
    QStringList pieces;
    for (const QString& piece : path.split(u'/', Qt::SkipEmptyParts)) {
        // A ".." piece refuses the whole request rather than climbing, and "." pieces are dropped,
        // so "/a/./b/" gives "a/b/index.html".
        if (piece == QLatin1String(".."))
            return std::nullopt;
        if (piece != QLatin1String("."))
            pieces.append(piece);
    }
    if (pieces.isEmpty() || path.endsWith(u'/'))
        pieces.append(indexFile);
    return pieces.join(u'/');
}

QString mime(const QString& extension)
{
    const QString lower = extension.toLower();
    const auto known = pageTypes().constFind(lower);
    if (known != pageTypes().constEnd())
        return *known;
    // An extension holding "/" or NUL would change the meaning of the probe name, so it skips the
    // registry.
    if (!lower.isEmpty() && !lower.contains(u'/') && !lower.contains(QChar(0))) {
        const QMimeType type
            = QMimeDatabase().mimeTypeForFile(QStringLiteral("x.") + lower, QMimeDatabase::MatchExtension);
        // The registry's default type is refused, so the answer then falls through to octet-stream
        // below.
        if (type.isValid() && !type.isDefault())
            return type.name();
    }
    return QStringLiteral("application/octet-stream");
}

QString contentType(const QString& extension)
{
    const QString type = mime(extension);
    // "svg" stays "image/svg+xml", while "map" gives "application/json; charset=utf-8".
    if (type.startsWith(QLatin1String("text/")) || type.endsWith(QLatin1String("json")))
        return type + QStringLiteral("; charset=utf-8");
    return type;
}

} // namespace qh::PageAddress
