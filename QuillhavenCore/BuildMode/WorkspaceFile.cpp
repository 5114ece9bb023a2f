/*
 * Reads a workspace file with a byte cap. `read` opens it without blocking, refuses anything the
 * open descriptor shows is not a regular file, and reads at most limit+1 bytes so that an
 * oversized file can be told apart. `readWhole` turns that into all or nothing.
 */
#include "BuildMode/WorkspaceFile.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qh::WorkspaceFile {

Contents read(const QString& path, qsizetype limit)
{
    // Non-blocking, so that opening a FIFO without a writer returns at once.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return { errno == ENOENT || errno == ENOTDIR ? Found::Missing : Found::Unreadable, {} };
    struct stat info { };
    // `fstat` checks the object actually opened, not whatever the path names now.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return { Found::Unreadable, {} };
    }
    QByteArray bytes;
    const qsizetype wanted = limit + 1;
    bytes.resize(wanted);
    qsizetype got = 0;
    while (got < wanted) {
        const ssize_t n = ::read(fd, bytes.data() + got, size_t(wanted - got));
        // A read interrupted by a signal is simply retried.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            return { Found::Unreadable, {} };
        }
        if (n == 0)
            break;
        got += n;
    }
    ::close(fd);
    bytes.resize(got);
    return { Found::Read, bytes };
}

std::optional<QByteArray> readWhole(const QString& path, qsizetype limit)
{
    Contents contents = read(path, limit);
    // limit+1 bytes read means the file is larger than `limit`.
    if (contents.found != Found::Read || contents.bytes.size() > limit)
        return std::nullopt;
    return std::move(contents.bytes);
}

} // namespace qh::WorkspaceFile
