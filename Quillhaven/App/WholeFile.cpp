/*
 * Keeps one file behind a serial worker. The Background methods queue read or write jobs on
 * m_worker, and each result goes back through sendBack into m_mailbox, which posts it to m_home's
 * thread. The unusable flag and the set-aside path are shared by that thread and the worker, so
 * both sit behind m_lock. A write first renames an unusable file to a time-stamped name, then
 * clears the flag and replaces the file through FileReplace.
 */
#include "App/WholeFile.h"

#include "Support/FileReplace.h"
#include "Support/ThreadGuard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>

namespace qh {

WholeFile::WholeFile(QString path, Clock clock)
    : m_path(std::move(path))
    , m_clock(clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTime(); }))
    , m_home(std::make_unique<QObject>())
    , m_mailbox(m_home.get())
    , m_worker(std::make_unique<SerialQueue>())
{
}

WholeFile::~WholeFile()
{
    // The writes asked for reach the disk; their answers, which would reach no one, are
    // dropped with the home they were posted to.
    m_worker.reset();
}

void WholeFile::sendBack(std::function<void()> deliver)
{
    m_mailbox.post(std::move(deliver));
}

void WholeFile::readInBackground(Read done)
{
    m_worker->async([this, done = std::move(done)] {
        std::optional<QByteArray> contents = read();
        // A read always answers, even with nothing; writes answer only when done was given.
        sendBack([done, contents = std::move(contents)] { done(contents); });
    });
}

void WholeFile::writeInBackground(QByteArray bytes, Written done)
{
    m_worker->async([this, bytes = std::move(bytes), done = std::move(done)] {
        Expected<void, QString> written = write(bytes);
        if (done)
            sendBack([done, written = std::move(written)] { done(written); });
    });
}

void WholeFile::writeInBackground(Make make, Written done)
{
    m_worker->async([this, make = std::move(make), done = std::move(done)] {
        const Expected<QByteArray, QString> bytes = make();
        // A failed make skips the disk entirely, so an unusable file is not set aside for a write
        // that never happens.
        Expected<void, QString> written
            = bytes ? write(*bytes) : Expected<void, QString>(Unexpected(bytes.error()));
        if (done)
            sendBack([done, written = std::move(written)] { done(written); });
    });
}

void WholeFile::afterWork(std::function<void()> then)
{
    // Queued like any other job, so `then` runs only after the jobs before it, and its delivery
    // goes through the mailbox like theirs.
    m_worker->async([this, then = std::move(then)] { sendBack(then); });
}

void WholeFile::markUnusable()
{
    const QMutexLocker locked(&m_lock);
    m_unusable = true;
}

bool WholeFile::isUnusable() const
{
    const QMutexLocker locked(&m_lock);
    return m_unusable;
}

std::optional<QString> WholeFile::setAsidePath() const
{
    const QMutexLocker locked(&m_lock);
    return m_setAsidePath;
}

std::optional<QByteArray> WholeFile::read()
{
    bool unreadable = false;
    std::optional<QByteArray> bytes = read(m_path, unreadable);
    if (unreadable)
        markUnusable();
    return bytes;
}

std::optional<QByteArray> WholeFile::read(const QString& path, bool& unreadable)
{
    ThreadGuard::offGuiThread("WholeFile::read");
    unreadable = false;
    const QFileInfo info(path);
    // A dangling symlink fails exists() but is still there, so it goes on to be opened and counts
    // as unreadable rather than missing.
    if (!info.exists() && !info.isSymLink())
        return std::nullopt;
    QFile file(path);
    // A folder at the path is there but can't be read as a file, so it is unreadable, not missing.
    if (info.isDir() || !file.open(QIODevice::ReadOnly)) {
        unreadable = true;
        return std::nullopt;
    }
    QByteArray bytes = file.readAll();
    // An error partway through counts as unreadable, so partial contents are never returned.
    if (file.error() != QFileDevice::NoError) {
        unreadable = true;
        return std::nullopt;
    }
    return bytes;
}

Expected<void, QString> WholeFile::setAside()
{
    const QFileInfo info(m_path);
    const QString stamp = m_clock().toString(QStringLiteral("yyyy-MM-dd 'at' HH.mm.ss"));
    // completeBaseName keeps inner dots: a.b.json becomes "a.b (set aside <stamp>).json", and a
    // file with no suffix gets no trailing dot.
    QString name = info.completeBaseName() + QStringLiteral(" (set aside ") + stamp + u')';
    if (!info.suffix().isEmpty())
        name += u'.' + info.suffix();
    const QString target = info.dir().filePath(name);
    // Renaming never copies and never replaces what is already at the target.
    const QFileInfo existing(target);
    // Two set-asides in the same second aim at the same name; the second then fails instead of
    // overwriting the first.
    if (existing.exists() || existing.isSymLink() || !QDir().rename(m_path, target)) {
        return Unexpected(
            QStringLiteral("Couldn't set aside the unreadable %1 to keep it, so nothing was saved.")
                .arg(info.fileName()));
    }
    const QMutexLocker locked(&m_lock);
    m_setAsidePath = target;
    return {};
}

Expected<void, QString> WholeFile::write(const QByteArray& bytes)
{
    ThreadGuard::offGuiThread("WholeFile::write");
    const QFileInfo info(m_path);
    // A file that vanished since it was marked is not set aside; the flag is just cleared and the
    // write goes ahead.
    if (isUnusable() && (info.exists() || info.isSymLink())) {
        if (auto aside = setAside(); !aside)
            return aside;
    }
    {
        const QMutexLocker locked(&m_lock);
        m_unusable = false;
    }
    // mkpath's result is not checked; a folder that can't be made shows up as FileReplace's error.
    QDir().mkpath(info.absolutePath());
    if (auto written = FileReplace::write(m_path, bytes); !written)
        return Unexpected(QStringLiteral("Couldn't save %1: %2").arg(info.fileName(), written.error()));
    return {};
}

} // namespace qh
