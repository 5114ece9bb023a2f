// A page's requests are written by the page, and so by whoever wrote the page. Whatever
// the path, the file served lies inside the root with every link resolved, the snapshot
// path has no ".." piece, and the type is never empty.
#include "Pages/PageAddress.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace {

// A root with a page, a folder with an index, a link that stays and two that leave.
const QString& root()
{
    static QTemporaryDir dir;
    static const QString made = [] {
        const QString site = dir.filePath(QStringLiteral("site"));
        QDir().mkpath(site + QStringLiteral("/docs"));
        QDir().mkpath(dir.filePath(QStringLiteral("site2")));
        for (const char* name :
            { "site/index.html", "site/docs/page.html", "site2/secret.html", "outside.txt" }) {
            QFile file(dir.filePath(QString::fromLatin1(name)));
            (void)file.open(QIODevice::WriteOnly);
        }
        QFile::link(site + QStringLiteral("/index.html"), site + QStringLiteral("/inside"));
        QFile::link(dir.filePath(QStringLiteral("outside.txt")), site + QStringLiteral("/out"));
        QFile::link(dir.filePath(QStringLiteral("site2")), site + QStringLiteral("/docs/index.html"));
        return QFileInfo(site).canonicalFilePath();
    }();
    return made;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QUrl request = QUrl::fromEncoded(QByteArrayLiteral("quillhaven-page://site/") + bytes);
    const QString base = root();
    if (const std::optional<QString> file = qh::PageAddress::file(request, base)) {
        if (!qh::PageAddress::isWithin(*file, base) || file->contains(QChar(0)))
            __builtin_trap();
        if (!qh::PageAddress::isWithin(qh::PageAddress::resolved(*file), base))
            __builtin_trap();
    }
    if (const std::optional<QString> path = qh::PageAddress::snapshotPath(request)) {
        if (path->isEmpty() || path->split(u'/').contains(QStringLiteral("..")) || path->startsWith(u'/'))
            __builtin_trap();
    }
    const QString extension = QString::fromUtf8(bytes.left(12));
    if (qh::PageAddress::mime(extension).isEmpty() || qh::PageAddress::contentType(extension).isEmpty())
        __builtin_trap();
    // An address made from any name maps back to that name.
    const QString name = QString::fromUtf8(bytes).remove(QChar(0)).remove(u'/');
    if (!name.isEmpty() && name != QStringLiteral(".") && name != QStringLiteral("..")) {
        const QUrl address = qh::PageAddress::address(base + u'/' + name, base);
        if (!address.isValid() || qh::PageAddress::snapshotPath(address) != name)
            __builtin_trap();
    }
    return 0;
}
