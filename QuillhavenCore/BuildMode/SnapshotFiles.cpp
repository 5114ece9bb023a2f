/*
 * Serves file reads from one snapshot through a single long-running `git cat-file --batch` child.
 * file() checks and encodes the path and takes the lock, and started() reuses the running git or
 * starts a new one from the Snapshots' process spec. Each request is one line to git's input.
 * take() then pulls the header line and the body out of m_buffer, refilling it from git's output
 * until one shared deadline. A read or parse failure calls stop(), which closes git's input, stops
 * it and drops leftover bytes, so the next read starts a fresh git; m_git and m_buffer are touched
 * under m_lock, apart from the destructor's stop().
 */
#include "BuildMode/SnapshotFiles.h"

#include "BuildMode/PathBytes.h"
#include "Support/ChildProcess.h"

#include <QMutexLocker>

namespace qh {

SnapshotFiles::SnapshotFiles(std::shared_ptr<const Snapshots> snapshots, QString folder, QString id)
    : m_snapshots(std::move(snapshots))
    , m_folder(std::move(folder))
    , m_id(std::move(id))
{
}

SnapshotFiles::~SnapshotFiles()
{
    stop();
}

void SnapshotFiles::stop()
{
    if (!m_git)
        return;
    // The end of its input ends git; a git that doesn't go is stopped.
    m_git->closeInput();
    m_git->stop(std::chrono::milliseconds(200));
    m_git.reset();
    // Bytes left from a cut-off answer belong to the old git; kept, they would be read as the next
    // answer's header.
    m_buffer.clear();
}

bool SnapshotFiles::started()
{
    // A git whose input is still open and whose output hasn't ended is reused; anything else is
    // torn down and replaced.
    if (m_git && m_git->inputOpen() && !m_git->outputEnded())
        return true;
    stop();
    // Only an id accepted by Snapshots::isSnapshotId reaches git, so a malformed id gives no
    // reader instead of a git error.
    if (!m_snapshots || !Snapshots::isSnapshotId(m_id))
        return false;
    std::optional<ChildProcess::Spec> spec
        = m_snapshots->process({ QStringLiteral("cat-file"), QStringLiteral("--batch") }, m_folder);
    if (!spec)
        return false;
    // Requests are written to git's input one line at a time, so it must be a pipe.
    spec->input = ChildProcess::Input::Pipe;
    spec->stopGrace = std::chrono::milliseconds(200);
    spec->exitGrace = std::chrono::milliseconds(200);
    auto git = ChildProcess::start(*spec);
    if (!git)
        return false;
    m_git = std::move(*git);
    return true;
}

std::optional<QByteArray> SnapshotFiles::take(qsizetype size, ChildProcess::Clock::time_point deadline)
{
    while (true) {
        // A negative size asks for one line; its "\n" is consumed but not returned.
        if (size < 0) {
            const qsizetype end = m_buffer.indexOf('\n');
            if (end >= 0) {
                QByteArray line = m_buffer.left(end);
                m_buffer.remove(0, end + 1);
                return line;
            }
        } else if (m_buffer.size() >= size) {
            QByteArray bytes = m_buffer.left(size);
            m_buffer.remove(0, size);
            return bytes;
        }
        // With output ended and too few bytes buffered, the answer can never complete.
        if (m_git->outputEnded())
            return std::nullopt;
        // Any wait result other than new output, such as the deadline passing, gives up; file()
        // then stops git.
        if (m_git->waitForOutput(deadline) != ChildProcess::Wait::Output)
            return std::nullopt;
        m_buffer.append(m_git->takeOutput());
    }
}

std::optional<QByteArray> SnapshotFiles::file(const QString& path)
{
    QStringList pieces;
    // Empty and "." pieces are dropped, so "a//./b" asks for "a/b"; one ".." piece refuses the
    // whole path.
    for (const QString& piece : path.split(u'/', Qt::SkipEmptyParts)) {
        if (piece == QLatin1String(".."))
            return std::nullopt;
        if (piece != QLatin1String("."))
            pieces.append(piece);
    }
    const QByteArray name = PathBytes::bytes(pieces.join(u'/'));
    // A request is one line; a name that holds a line break can't be asked for.
    if (pieces.isEmpty() || name.contains('\n') || name.contains('\r') || name.contains('\0'))
        return std::nullopt;

    const QMutexLocker locked(&m_lock);
    if (!started())
        return std::nullopt;
    // One deadline covers both the header and the body, so a read waits at most readLimit in all.
    const auto deadline = ChildProcess::Clock::now() + readLimit;
    m_git->send(m_id.toLatin1() + ':' + name + '\n');
    // "<object> <type> <size>" and the bytes, or "<name> missing".
    const std::optional<QByteArray> header = take(-1, deadline);
    if (!header) {
        stop();
        return std::nullopt;
    }
    const QList<QByteArray> fields = header->split(' ');
    // A "missing" or "ambiguous" answer is one complete line, so git is still in step and is kept.
    if (fields.size() != 3) {
        if (!header->endsWith(" missing") && !header->endsWith(" ambiguous"))
            stop(); // an answer that can't be read: start afresh next time
        return std::nullopt;
    }
    bool ok = false;
    const qsizetype size = fields[2].toLongLong(&ok);
    if (!ok || size < 0) {
        stop();
        return std::nullopt;
    }
    // The body is followed by one "\n": for a header "<object> blob 5", six bytes are taken and
    // the last is chopped.
    std::optional<QByteArray> bytes = take(size + 1, deadline);
    if (!bytes) {
        stop();
        return std::nullopt;
    }
    // The body is read in full even for a tree, so the stream stays aligned for the next request
    // before the type is checked.
    bytes->chop(1);
    // A folder of the snapshot is a tree, not a page file.
    if (fields[1] != "blob")
        return std::nullopt;
    return bytes;
}

} // namespace qh
