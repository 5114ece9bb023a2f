/*
 * Replaces files atomically through QSaveFile, which writes to a file beside the target and only
 * renames it into place on commit. `write` does the whole job on the calling thread and stops at
 * the first failing step. `writeInBackground` runs `write` on the global thread pool and hands the
 * outcome to a TaskMailbox built from `context` for delivery to `done`.
 */
#include "Support/FileReplace.h"

#include "Support/TaskMailbox.h"
#include "Support/ThreadGuard.h"

#include <QObject>
#include <QSaveFile>
#include <QThreadPool>

namespace qh {

Expected<void, QString> FileReplace::write(
    const QString& path, const QByteArray& bytes, std::optional<QFileDevice::Permissions> permissions)
{
    ThreadGuard::offGuiThread("FileReplace::write");
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return Unexpected(file.errorString());
    // Set on the file written aside, so the file in place never has other permissions.
    if (permissions && !file.setPermissions(*permissions)) {
        // The reason is taken before cancelWriting, which discards the file written aside, so the
        // message describes the step that failed.
        const QString reason = file.errorString();
        file.cancelWriting();
        return Unexpected(reason);
    }
    // A short write counts as failure, just like an error.
    if (file.write(bytes) != bytes.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return Unexpected(reason);
    }
    // Until commit succeeds the target is untouched; a failed commit leaves the old file in place.
    if (!file.commit())
        return Unexpected(file.errorString());
    return {};
}

void FileReplace::writeInBackground(const QString& path, QByteArray bytes, QObject* context, Written done)
{
    auto box = std::make_shared<const TaskMailbox>(context);
    QThreadPool::globalInstance()->start([path, bytes = std::move(bytes), box, done = std::move(done)] {
        // `written` is computed while the inner lambda is built, so the disk work happens on the
        // pool thread and only `done` is posted.
        box->post([done, written = write(path, bytes)] { done(written); });
    });
}

} // namespace qh
