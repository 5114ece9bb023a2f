#include "Export/FileReveal.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace qh {

void FileReveal::show(const QString& path)
{
    const QFileInfo file(path);
    if (!file.exists())
        return;
    // Only the folder goes to the desktop's opener: a file handed to it could run.
    const QUrl folder = QUrl::fromLocalFile(file.absolutePath());
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        QDesktopServices::openUrl(folder);
        return;
    }
    // Asked without waiting; a desktop without a file manager service answers with an
    // error, and the folder opens instead.
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"), QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("ShowItems"));
    call << QStringList { QUrl::fromLocalFile(file.absoluteFilePath()).toString() } << QString();
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), QCoreApplication::instance());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, QCoreApplication::instance(),
        [folder](QDBusPendingCallWatcher* done) {
            done->deleteLater();
            if (done->isError())
                QDesktopServices::openUrl(folder);
        });
}

} // namespace qh
