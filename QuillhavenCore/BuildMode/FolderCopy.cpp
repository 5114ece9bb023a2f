/*
 * Copies a folder tree for `FolderCopy::copy`, which resolves the source to its canonical path,
 * makes `into`, and hands a `FolderWalk` the source and the copy's path. The walk makes the copy's
 * top folder and records its device and inode so it is never entered, then goes depth first
 * through the tree. Each regular file tries a clone, then `copy_file_range`, then a plain read and
 * write. Each folder gets its mode and times only after its contents are in. When the walk fails
 * for any reason but `Exists`, `remove` deletes the partial copy, first opening every folder so
 * `remove_all` can reach inside.
 */
#include "BuildMode/FolderCopy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <array>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qh {

namespace {

namespace fs = std::filesystem;

// A descriptor closed when it goes.
class OwnedDescriptor {
public:
    // Takes over `fd`; a negative value holds nothing. Copying is deleted, so each descriptor is
    // closed once, when its owner goes.
    explicit OwnedDescriptor(int fd)
        : m_fd(fd)
    {
    }
    ~OwnedDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    OwnedDescriptor(const OwnedDescriptor&) = delete;
    OwnedDescriptor& operator=(const OwnedDescriptor&) = delete;
    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }

private:
    int m_fd;
};

// A plain text prefix test that stops at a component boundary, so both paths must already be
// lexically normal: with root "/a/site", "/a/site" and "/a/site/img" lie inside, but "/a/sites"
// does not.
bool liesInside(const fs::path& path, const fs::path& root)
{
    const std::string text = path.string();
    const std::string base = root.string();
    return text == base
        || (text.size() > base.size() && text.compare(0, base.size(), base) == 0 && text[base.size()] == '/');
}

// Every byte of `in` after what was already written, read and written in turn.
bool copyBytesPlainly(int in, int out, qint64& written)
{
    // A 128 KiB buffer (1 << 17 bytes) is reused for every read.
    std::array<char, 1 << 17> buffer {};
    for (;;) {
        const ssize_t got = ::read(in, buffer.data(), buffer.size());
        // An interrupted read is simply tried again; any other error fails the file.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        // End of file means the whole remaining file has been written.
        if (got == 0)
            return true;
        ssize_t done = 0;
        // `write` may take only part of the chunk, so the loop repeats until all `got` bytes are
        // out.
        while (done < got) {
            const ssize_t put = ::write(out, buffer.data() + done, size_t(got - done));
            if (put < 0 && errno == EINTR)
                continue;
            // A write of zero bytes counts as failure, so the loop can't spin for ever.
            if (put <= 0)
                return false;
            done += put;
            // `written` adds to what the caller already counted, so bytes moved before this call
            // stay in the total.
            written += put;
        }
    }
}

class FolderWalk {
public:
    // `stop` and `report` are kept as references and must outlive the walk; in `copy` they are its
    // own parameters.
    FolderWalk(fs::path source, fs::path copy, const CancellationToken& stop,
        const FolderCopy::Report& report, FolderCopy::Ways ways)
        : m_source(std::move(source))
        , m_copy(std::move(copy))
        , m_stop(stop)
        , m_report(report)
        , m_ways(ways)
    {
    }

    std::optional<FolderCopy::Failure> run(const struct stat& root)
    {
        // An existing path, or a parent that can't take it, makes this fail. 0700 lets the walk
        // write into the folder; `finish` later applies the source's own mode.
        if (::mkdir(m_copy.c_str(), 0700) != 0)
            return FolderCopy::Failure::Exists;
        // The new folder's device and inode identify it even when the copy lies inside the source
        // tree.
        struct stat made { };
        if (::lstat(m_copy.c_str(), &made) != 0)
            return FolderCopy::Failure::Failed;
        // The copy may lie inside the folder it copies: the walk never enters it.
        m_copyDevice = made.st_dev;
        m_copyInode = made.st_ino;
        ++m_totals.folders;
        // The source root's status is passed so `finish` gives the copy's top folder the source's
        // mode and times.
        const auto failure = folder(m_source, m_copy, root);
        // A last report covers the files since the previous one: with 70 files, reports come at 64
        // and here at 70.
        if (!failure && m_report)
            m_report(m_progress);
        return failure;
    }

    FolderCopy::Copied totals() const { return m_totals; }

private:
    std::optional<FolderCopy::Failure> folder(
        const fs::path& from, const fs::path& to, const struct stat& own)
    {
        // All names are read and the stream is closed before any entry is copied, so open
        // directory streams don't pile up as the recursion goes deeper.
        DIR* listing = ::opendir(from.c_str());
        if (!listing)
            return FolderCopy::Failure::Failed;
        std::vector<std::string> names;
        while (const dirent* entry = ::readdir(listing)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        ::closedir(listing);
        for (const std::string& name : names) {
            // Cancellation is checked before each entry; `copy` then removes what was made.
            if (m_stop.isCancelled())
                return FolderCopy::Failure::Stopped;
            const fs::path source = from / name;
            const fs::path target = to / name;
            struct stat status { };
            // `lstat` describes a link itself, never its target.
            if (::lstat(source.c_str(), &status) != 0)
                return FolderCopy::Failure::Failed;
            std::optional<FolderCopy::Failure> failure;
            if (S_ISDIR(status.st_mode)) {
                if (status.st_dev == m_copyDevice && status.st_ino == m_copyInode)
                    continue;
                // Made with 0700 whatever the source's mode, so the folder can be filled; its real
                // mode comes from `finish` at the end of the recursion.
                if (::mkdir(target.c_str(), 0700) != 0)
                    return FolderCopy::Failure::Failed;
                ++m_totals.folders;
                failure = folder(source, target, status);
            } else if (S_ISLNK(status.st_mode)) {
                failure = link(source, target);
            } else if (S_ISREG(status.st_mode)) {
                failure = file(source, target, status);
            } else {
                // Other kinds are counted as skipped; they don't fail the copy.
                ++m_totals.skipped;
            }
            if (failure)
                return failure;
        }
        // Last, so that a read-only folder is filled before it closes.
        return finish(to, own);
    }

    std::optional<FolderCopy::Failure> file(
        const fs::path& from, const fs::path& to, const struct stat& status)
    {
        // `O_NOFOLLOW` makes the open fail if the entry was replaced by a link after the `lstat`.
        const OwnedDescriptor in(::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
        if (!in.valid())
            return FolderCopy::Failure::Failed;
        // `O_EXCL` refuses a target that already exists; 0600 holds until `fchmod` sets the
        // source's mode.
        const OwnedDescriptor out(
            ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
        if (!out.valid())
            return FolderCopy::Failure::Failed;
        qint64 written = 0;
        // A clone shares blocks and writes nothing, so `written` stays 0 for it.
        bool copied = m_ways.clone && ::ioctl(out.get(), FICLONE, in.get()) == 0;
        if (!copied && m_ways.range) {
            // copy_file_range refuses some pairs of file systems and some files; then,
            // as long as nothing was written, the plain copy takes over.
            for (;;) {
                // Up to 1 GiB (1 << 30 bytes) per call; a return of 0 means the end of the file.
                const ssize_t moved = ::copy_file_range(in.get(), nullptr, out.get(), nullptr, 1 << 30, 0);
                if (moved > 0) {
                    written += moved;
                    continue;
                }
                if (moved == 0) {
                    copied = true;
                    break;
                }
                if (errno == EINTR)
                    continue;
                // Once some bytes have moved, an error fails the file instead of handing over to
                // the plain copy.
                if (written > 0)
                    return FolderCopy::Failure::Failed;
                break;
            }
        }
        if (!copied && !copyBytesPlainly(in.get(), out.get(), written))
            return FolderCopy::Failure::Failed;
        // The source's access and modification times are set on the open descriptor, along with
        // all permission bits, setuid, setgid and sticky included.
        const struct timespec times[2] = { status.st_atim, status.st_mtim };
        if (::fchmod(out.get(), status.st_mode & 07777) != 0 || ::futimens(out.get(), times) != 0)
            return FolderCopy::Failure::Failed;
        m_totals.written += written;
        // `bytes` counts the source's size for every file, cloned ones included; `written` counts
        // only bytes actually written.
        m_totals.bytes += status.st_size;
        ++m_totals.files;
        counted(status.st_size);
        return std::nullopt;
    }

    std::optional<FolderCopy::Failure> link(const fs::path& from, const fs::path& to)
    {
        std::error_code error;
        const fs::path target = fs::read_symlink(from, error);
        if (error)
            return FolderCopy::Failure::Failed;
        // An absolute target inside the source moves with the copy: with source "/home/u/site",
        // "/home/u/site/img/a" becomes "<copy>/img/a". A relative one that leaves the tree becomes
        // absolute, so "../../etc" from "/s/docs/l" is made as "/etc".
        fs::path made = target;
        if (target.is_absolute()) {
            const fs::path lexical = target.lexically_normal();
            if (liesInside(lexical, m_source))
                made = m_copy / lexical.lexically_relative(m_source);
        } else {
            // A relative link inside the tree reads the same in the copy; one that climbs
            // out of it would land beside the copy, so it names its target in full.
            const fs::path lexical = (from.parent_path() / target).lexically_normal();
            if (!liesInside(lexical, m_source))
                made = lexical;
        }
        // Fails if the target name already exists.
        fs::create_symlink(made, to, error);
        if (error)
            return FolderCopy::Failure::Failed;
        ++m_totals.links;
        // A link counts as a file in the progress with no bytes.
        counted(0);
        return std::nullopt;
    }

    std::optional<FolderCopy::Failure> finish(const fs::path& to, const struct stat& own)
    {
        const struct timespec times[2] = { own.st_atim, own.st_mtim };
        // `to` is a folder this walk made, so following it with flag 0 reaches that folder itself.
        if (::chmod(to.c_str(), own.st_mode & 07777) != 0 || ::utimensat(AT_FDCWD, to.c_str(), times, 0) != 0)
            return FolderCopy::Failure::Failed;
        return std::nullopt;
    }

    void counted(qint64 bytes)
    {
        ++m_progress.files;
        m_progress.bytes += bytes;
        // The callback runs once every `reportEvery` files and links, that is after the 64th,
        // 128th and so on.
        if (m_report && m_progress.files % FolderCopy::reportEvery == 0)
            m_report(m_progress);
    }

    const fs::path m_source;
    const fs::path m_copy;
    const CancellationToken& m_stop;
    const FolderCopy::Report& m_report;
    const FolderCopy::Ways m_ways;
    // Zero until `run` records the copy's own folder.
    dev_t m_copyDevice = 0;
    ino_t m_copyInode = 0;
    FolderCopy::Copied m_totals;
    FolderCopy::Progress m_progress;
};

} // namespace

Expected<FolderCopy::Copied, FolderCopy::Failure> FolderCopy::copy(
    const QString& folder, const QString& into, const CancellationToken& stop, const Report& report)
{
    // Every way of copying a file is allowed.
    return copy(folder, into, stop, report, Ways {});
}

Expected<FolderCopy::Copied, FolderCopy::Failure> FolderCopy::copy(const QString& folder, const QString& into,
    const CancellationToken& stop, const Report& report, Ways ways)
{
    // Cleaning drops a trailing slash, so "/x/site/" gives the name "site". The name is empty for
    // "/", and the canonical path is empty when nothing is there; both end in `NoSource`.
    const QString cleaned = QDir::cleanPath(folder);
    const QString name = QFileInfo(cleaned).fileName();
    const QString canonical = QFileInfo(cleaned).canonicalFilePath();
    struct stat root { };
    // `stat` follows links, so a link to a folder is accepted: its target is copied under the
    // link's own name.
    if (name.isEmpty() || canonical.isEmpty() || ::stat(QFile::encodeName(canonical).constData(), &root) != 0
        || !S_ISDIR(root.st_mode))
        return Unexpected(Failure::NoSource);
    // `mkpath` also succeeds when `into` already exists.
    if (!QDir().mkpath(into))
        return Unexpected(Failure::Exists);
    const QString made = QDir(QFileInfo(into).absoluteFilePath()).filePath(name);
    const fs::path source(QFile::encodeName(canonical).toStdString());
    const fs::path copy(QFile::encodeName(QDir::cleanPath(made)).toStdString());
    FolderWalk walk(source, copy, stop, report, ways);
    if (const auto failure = walk.run(root)) {
        // A place that was already taken is someone else's.
        if (*failure != Failure::Exists)
            remove(made);
        return Unexpected(*failure);
    }
    Copied copied = walk.totals();
    copied.folder = QDir::cleanPath(made);
    return copied;
}

bool FolderCopy::remove(const QString& folder)
{
    const fs::path root(QFile::encodeName(QDir::cleanPath(folder)).toStdString());
    std::error_code error;
    // Nothing there counts as removed.
    if (!fs::exists(fs::symlink_status(root, error)))
        return true;
    // A folder without write permission keeps what it holds: open every folder first.
    if (fs::is_directory(fs::symlink_status(root, error))) {
        ::chmod(root.c_str(), 0700);
        for (auto it = fs::recursive_directory_iterator(root, error); !error && it != fs::end(it);
             it.increment(error)) {
            // Links are skipped, so no folder outside the tree has its mode changed through one.
            if (it->is_directory(error) && !it->is_symlink(error))
                ::chmod(it->path().c_str(), 0700);
        }
    }
    error.clear();
    // `remove_all` deletes links themselves, never what they point to.
    fs::remove_all(root, error);
    return !error;
}

QString FolderCopy::message(Failure failure)
{
    // `Failed`, like any value outside the enum, falls through to the text after the switch.
    switch (failure) {
    case Failure::NoSource:
        return QStringLiteral("The folder to copy isn't there.");
    case Failure::Exists:
        return QStringLiteral("The copy's place is taken or can't be made.");
    case Failure::Stopped:
        return QStringLiteral("The copy was stopped.");
    case Failure::Failed:
        break;
    }
    return QStringLiteral("A file couldn't be copied.");
}

} // namespace qh
