#include "Export/FileReveal.h"

#include "Support/TaskMailbox.h"
#include "Support/ThreadGuard.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileInfo>
#include <QThreadPool>
#include <QUrl>

namespace qh {

namespace {

// Asks the file manager to show `item` (ShowItems or ShowFolders); a desktop without a
// file manager service answers with an error, and `folder` opens instead. On the
// application's thread, whose event loop carries the answer.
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

// What the file manager is asked for, found on disk.
struct Request {
    QString method; // empty when there is nothing to show
    QString item;
    QString folder;
};

Request folderRequest(const QString& path)
{
    if (const auto folder = FileReveal::folderAt(path))
        return { QStringLiteral("ShowFolders"), *folder, *folder };
    return {};
}

Request itemRequest(const QString& path)
{
    ThreadGuard::offGuiThread("FileReveal::show");
    if (path.isEmpty())
        return {};
    const QFileInfo file(path);
    if (file.exists() && !file.isDir())
        return { QStringLiteral("ShowItems"), file.absoluteFilePath(), file.absolutePath() };
    return folderRequest(file.exists() ? file.absoluteFilePath() : file.absolutePath());
}

// Runs `find` on a worker, then asks the file manager back on the application's thread.
void reveal(std::function<Request()> find, FileReveal::Shown done)
{
    auto box = std::make_shared<const TaskMailbox>(QCoreApplication::instance());
    QThreadPool::globalInstance()->start([box, find = std::move(find), done = std::move(done)] {
        box->post([request = find(), done] {
            const bool shown = !request.method.isEmpty();
            if (shown)
                askFileManager(request.method, request.item, request.folder);
            if (done)
                done(shown);
        });
    });
}

} // namespace

void FileReveal::show(const QString& path, Shown done)
{
    reveal([path] { return itemRequest(path); }, std::move(done));
}

void FileReveal::showFolder(const QString& path, Shown done)
{
    reveal([path] { return folderRequest(path); }, std::move(done));
}

void FileReveal::checkFolder(const QString& path, QObject* context, std::function<void(bool isFolder)> found)
{
    auto box = std::make_shared<const TaskMailbox>(context);
    QThreadPool::globalInstance()->start([path, box, found = std::move(found)] {
        box->post([found, isFolder = folderAt(path).has_value()] { found(isFolder); });
    });
}

std::optional<QString> FileReveal::folderAt(const QString& path)
{
    ThreadGuard::offGuiThread("FileReveal::folderAt");
    if (path.trimmed().isEmpty())
        return std::nullopt;
    const QFileInfo info(path);
    if (!info.isDir())
        return std::nullopt;
    return info.canonicalFilePath();
}

} // namespace qh
