#pragma once

#include "Store/SerialQueue.h"
#include "Support/Expected.h"
#include "Support/TaskMailbox.h"

#include <QByteArray>
#include <QDateTime>
#include <QMutex>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace qh {

// A small file that only this program writes, read whole once and replaced whole on
// every write (written aside, then moved into place). A file that is there but can't be
// read, or whose contents its owner can't use, is never written over: before the first
// write it is set aside in its folder as "<name> (set aside <date and time>).<suffix>",
// and while that fails nothing is written. A missing file is simply empty.
//
// The file is touched on a worker of its own, one job at a time in the order asked, so
// the GUI thread never waits on the disk; what a job found comes back on the thread that
// made the file, through its event loop. Going away, the file finishes the writes
// already asked for.
class WholeFile {
public:
    using Clock = std::function<QDateTime()>;
    // A sentence for the person when the write failed.
    using Written = std::function<void(const Expected<void, QString>& written)>;
    using Read = std::function<void(const std::optional<QByteArray>& contents)>;
    // The contents to write, made on the worker; an error is a sentence for the person.
    using Make = std::function<Expected<QByteArray, QString>()>;

    explicit WholeFile(QString path, Clock clock = {});
    ~WholeFile();
    WholeFile(const WholeFile&) = delete;
    WholeFile& operator=(const WholeFile&) = delete;

    const QString& path() const { return m_path; }

    // `read` on the worker; `done` gets the contents back.
    void readInBackground(Read done);
    // `write` on the worker after everything asked before; `done`, when given, gets the
    // outcome back.
    void writeInBackground(QByteArray bytes, Written done = {});
    // The same with contents that `make` makes on the worker first, so that encoding a
    // large file costs the GUI thread nothing; when `make` fails, nothing is written and
    // its sentence is the answer.
    void writeInBackground(Make make, Written done = {});

    // `then` runs back on this thread once everything asked before has been done.
    void afterWork(std::function<void()> then);

    // The contents, or nothing when the file is missing or can't be read; a file that
    // can't be read is marked as unusable. Waits on the disk: never on the GUI thread.
    std::optional<QByteArray> read();
    // The same for a file at `path` that no WholeFile holds yet; `unreadable` tells a file
    // that is there but can't be read from one that is missing.
    static std::optional<QByteArray> read(const QString& path, bool& unreadable);

    // The owner couldn't make sense of what `read` gave.
    void markUnusable();

    // Whether the file found at start couldn't be used and has not been set aside yet.
    bool isUnusable() const;
    // Where the unusable file went, once it was set aside.
    std::optional<QString> setAsidePath() const;

    // Sets an unusable file aside first; the error is a sentence for the person. Waits
    // on the disk: never on the GUI thread.
    Expected<void, QString> write(const QByteArray& bytes);

private:
    Expected<void, QString> setAside();
    // Runs `deliver` on the thread that made the file, unless the file is gone by then.
    void sendBack(std::function<void()> deliver);

    const QString m_path;
    const Clock m_clock;
    mutable QMutex m_lock;
    bool m_unusable = false; // under m_lock
    std::optional<QString> m_setAsidePath; // under m_lock
    std::unique_ptr<QObject> m_home; // on the thread that made the file; answers go there
    const TaskMailbox m_mailbox;
    // Last, so it is the first to go: its jobs use everything above.
    std::unique_ptr<SerialQueue> m_worker;
};

} // namespace qh
