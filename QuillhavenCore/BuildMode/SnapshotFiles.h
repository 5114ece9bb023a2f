#pragma once

#include "BuildMode/Snapshots.h"
#include "Support/ChildProcess.h"

#include <QByteArray>
#include <QMutex>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

namespace qh {

// The files of one snapshot of a folder, read through one `git cat-file --batch` that
// stays running for as long as the reader lives, so that a page with two hundred files
// costs one git process, not two hundred. Blocking: used off the GUI thread, from any
// thread, one read at a time. git is started on the first read and ends with the reader.
class SnapshotFiles {
public:
    SnapshotFiles(std::shared_ptr<const Snapshots> snapshots, QString folder, QString id);
    ~SnapshotFiles();
    SnapshotFiles(const SnapshotFiles&) = delete;
    SnapshotFiles& operator=(const SnapshotFiles&) = delete;

    const QString& folder() const { return m_folder; }
    const QString& id() const { return m_id; }

    // The bytes of a file the snapshot holds (a path relative to the folder); none for a
    // path it doesn't hold as a file, a ".." piece, a line break in the name, or when git
    // fails (the next read starts it again).
    std::optional<QByteArray> file(const QString& path);

    // How long a read waits for git before giving up on it.
    static constexpr std::chrono::seconds readLimit { 20 };

private:
    bool started();
    // Reads exactly `size` bytes of git's answer, or the line up to "\n" when `size` < 0.
    std::optional<QByteArray> take(qsizetype size, ChildProcess::Clock::time_point deadline);
    void stop();

    std::shared_ptr<const Snapshots> m_snapshots;
    QString m_folder;
    QString m_id;
    QMutex m_lock;
    std::unique_ptr<ChildProcess> m_git;
    QByteArray m_buffer;
};

} // namespace qh
