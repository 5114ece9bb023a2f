#include "Export/FileReveal.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace qh {

namespace {

// Asks the file manager to show `item` (ShowItems or ShowFolders); a desktop without a
// file manager service answers with an error, and `folder` opens instead.
void askFileManager(const QString& method, const QString& item, const QString& folder)
{
    const QUrl folderUrl = QUrl::fromLocalFile(folder);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        QDesktopServices::openUrl(folderUrl);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"), QStringLiteral("org.freedesktop.FileManager1"),
        method);
    call << QStringList { QUrl::fromLocalFile(item).toString() } << QString();
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), QCoreApplication::instance());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, QCoreApplication::instance(),
        [folderUrl](QDBusPendingCallWatcher* done) {
            done->deleteLater();
            if (done->isError())
                QDesktopServices::openUrl(folderUrl);
        });
}

} // namespace

bool FileReveal::show(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo file(path);
    if (file.exists() && !file.isDir()) {
        askFileManager(QStringLiteral("ShowItems"), file.absoluteFilePath(), file.absolutePath());
        return true;
    }
    return showFolder(file.exists() ? file.absoluteFilePath() : file.absolutePath());
}

bool FileReveal::showFolder(const QString& path)
{
    const QFileInfo folder(path);
    if (path.isEmpty() || !folder.isDir())
        return false;
    askFileManager(QStringLiteral("ShowFolders"), folder.absoluteFilePath(), folder.absoluteFilePath());
    return true;
}

} // namespace qh
