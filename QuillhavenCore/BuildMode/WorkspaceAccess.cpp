/*
 * Resolves workspace paths to a canonical form and fingerprints a folder's tree. `canonical` walks
 * back from the full path to the longest prefix that `realpath` accepts, then reattaches the
 * missing tail, and `overlaps` compares two such results. `changeStamp` opens the canonical root
 * and lets `walk` descend through directory descriptors, collecting one "path:size:mtime" line for
 * each entry that is not a directory. It then sorts the lines so that readdir order does not
 * matter, and hashes them. `stampTime` formats the time part of each line.
 */
#include "BuildMode/WorkspaceAccess.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace qh::WorkspaceAccess {

namespace {

std::optional<QString> realPath(const QString& path)
{
    // `realpath` with a caller buffer needs room for `PATH_MAX` bytes.
    char resolved[PATH_MAX];
    if (::realpath(QFile::encodeName(path).constData(), resolved) == nullptr)
        return std::nullopt;
    return QFile::decodeName(resolved);
}

// Records every entry below the open directory; false when anything can't be read.
bool walk(int directory, const QByteArray& relative, std::vector<QByteArray>& lines)
{
    // `walk` owns `directory`: after `fdopendir` succeeds, `closedir` closes it, and on failure it
    // is closed here by hand.
    DIR* stream = ::fdopendir(directory);
    if (!stream) {
        ::close(directory);
        return false;
    }
    bool complete = true;
    while (true) {
        // Reset so that a null from `readdir` can tell the end of the listing (errno still 0) from
        // a read error.
        errno = 0;
        const dirent* entry = ::readdir(stream);
        if (!entry) {
            complete = complete && errno == 0;
            break;
        }
        const QByteArray name(entry->d_name);
        // ".git" is skipped at every depth, not only at the root.
        if (name == "." || name == ".." || name == ".git")
            continue;
        struct stat info { };
        // A link is stat'ed as itself, so its own size and time go into the stamp, never its
        // target's.
        if (::fstatat(::dirfd(stream), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
            complete = false;
            continue;
        }
        const QByteArray path = relative + '/' + name;
        // A directory gets no line of its own, only the entries below it, so an empty directory
        // leaves no trace in the stamp.
        if (S_ISDIR(info.st_mode)) {
            // `O_NOFOLLOW` makes the open fail rather than enter a link that took the directory's
            // place after `fstatat`, and that failure marks the walk incomplete.
            const int child
                = ::openat(::dirfd(stream), entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            // A failed subfolder marks the walk incomplete, but the loop still goes on to the
            // remaining entries.
            if (child < 0 || !walk(child, path, lines))
                complete = false;
            continue;
        }
        // For example, a 5-byte "a.txt" at the root with 12 s and 250000000 ns gives the line
        // "/a.txt:5:12.25", since `relative` starts empty.
        const double seconds = double(info.st_mtim.tv_sec) + double(info.st_mtim.tv_nsec) / 1e9;
        lines.push_back(
            path + ':' + QByteArray::number(qint64(info.st_size)) + ':' + stampTime(seconds).toLatin1());
    }
    ::closedir(stream);
    return complete;
}

} // namespace

QString canonical(const QString& path)
{
    // A relative path is taken against the process's current directory.
    const QString absolute = QDir::cleanPath(QDir::current().absoluteFilePath(path));
    // Links are resolved in the longest part of the path that exists.
    QString existing = absolute;
    QString rest;
    while (true) {
        // For example, "/home/u/new/f" with "new" missing: "f" and then "new" move into `rest`,
        // "/home/u" resolves, and the result is the resolved path plus "/new/f".
        if (const auto resolved = realPath(existing))
            return rest.isEmpty() ? *resolved : QDir::cleanPath(*resolved + QLatin1Char('/') + rest);
        const qsizetype slash = existing.lastIndexOf(QLatin1Char('/'));
        // Nothing resolved down to the first component, so the cleaned path is returned as it is.
        if (slash <= 0)
            return absolute;
        const QString last = existing.mid(slash + 1);
        rest = rest.isEmpty() ? last : last + QLatin1Char('/') + rest;
        existing = existing.left(slash);
    }
}

std::optional<QString> changeStamp(const QString& folder)
{
    const QString root = canonical(folder);
    const int directory = ::open(QFile::encodeName(root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory < 0)
        return std::nullopt;
    std::vector<QByteArray> lines;
    // One unreadable entry voids the whole stamp, so no partial stamp is ever returned.
    if (!walk(directory, QByteArray(), lines))
        return std::nullopt;
    // Byte order of UTF-8 is the order of Unicode scalars.
    std::sort(lines.begin(), lines.end());
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (size_t i = 0; i < lines.size(); ++i) {
        // Lines are joined by "\n" with no trailing newline, so a folder with no entries hashes
        // empty input.
        if (i > 0)
            hash.addData("\n");
        hash.addData(lines[i]);
    }
    return QString::fromLatin1(hash.result().toHex());
}

bool overlaps(const QString& first, const QString& second)
{
    const QString a = canonical(first);
    const QString b = canonical(second);
    const QString root = QStringLiteral("/");
    // The root overlaps everything, and appending '/' keeps "/a/bc" from counting as inside
    // "/a/b".
    return a == b || a == root || b == root || a.startsWith(b + QLatin1Char('/'))
        || b.startsWith(a + QLatin1Char('/'));
}

QString stampTime(double seconds)
{
    char buffer[64];
    // `to_chars` in fixed format without a precision gives the shortest text that reads back to
    // the same double, e.g. 12.25 becomes "12.25" and 12.0 becomes "12".
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, seconds, std::chars_format::fixed);
    QString text = QString::fromLatin1(buffer, written.ptr - buffer);
    if (!text.contains(QLatin1Char('.')))
        text += QStringLiteral(".0");
    return text;
}

} // namespace qh::WorkspaceAccess
