#include "Support/FileReplace.h"

#include "Support/ThreadGuard.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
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
        const QString reason = file.errorString();
        file.cancelWriting();
        return Unexpected(reason);
    }
    if (file.write(bytes) != bytes.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return Unexpected(reason);
    }
    if (!file.commit())
        return Unexpected(file.errorString());
    return {};
}

void FileReplace::writeInBackground(const QString& path, QByteArray bytes, QObject* context, Written done)
{
    const QPointer<QObject> receiver(context);
    QThreadPool::globalInstance()->start([path, bytes = std::move(bytes), receiver, done = std::move(done)] {
        Expected<void, QString> written = write(path, bytes);
        // The receiver is looked at only on its own thread, where it may go.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [receiver, done, written = std::move(written)] {
                if (receiver)
                    done(written);
            },
            Qt::QueuedConnection);
    });
}

} // namespace qh
