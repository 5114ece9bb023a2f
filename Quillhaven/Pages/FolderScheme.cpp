#include "Pages/FolderScheme.h"

#include "BuildMode/SnapshotFiles.h"
#include "Pages/PageAddress.h"
#include "Support/TaskRunner.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QWebEngineUrlRequestJob>

namespace qh {

namespace {

// Answers on the GUI thread, unless the engine dropped the request meanwhile.
void answerJob(QPointer<QWebEngineUrlRequestJob> job, std::optional<QByteArray> bytes, QString extension)
{
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [job, bytes = std::move(bytes), extension] {
            if (!job)
                return;
            if (!bytes) {
                // No status can be sent with this engine: a failed request is its 404.
                job->fail(QWebEngineUrlRequestJob::UrlNotFound);
                return;
            }
            auto* buffer = new QBuffer(job);
            buffer->setData(*bytes);
            buffer->open(QIODevice::ReadOnly);
            job->reply(PageAddress::contentType(extension).toUtf8(), buffer);
        },
        Qt::QueuedConnection);
}

std::optional<QByteArray> readPageFile(const QString& path)
{
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

QString extensionOf(const QString& path)
{
    const QString name = path.section(u'/', -1);
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot > 0 ? name.mid(dot + 1) : QString();
}

} // namespace

FolderScheme::FolderScheme(TaskRunner& runner, QObject* parent)
    : QWebEngineUrlSchemeHandler(parent)
    , m_runner(runner)
{
}

FolderScheme::~FolderScheme()
{
    setVersion(std::nullopt);
}

void FolderScheme::setVersion(const std::optional<Version>& version)
{
    if (version && m_files && m_files->folder() == version->folder && m_files->id() == version->id)
        return;
    // git is ended off the GUI thread, once the reads under way are done with it.
    if (m_files)
        m_runner.run([old = std::move(m_files)] { (void)old; });
    m_files.reset();
    if (version)
        m_files = std::make_shared<SnapshotFiles>(version->snapshots, version->folder, version->id);
}

void FolderScheme::requestStarted(QWebEngineUrlRequestJob* job)
{
    const QPointer<QWebEngineUrlRequestJob> pending(job);
    const QUrl url = job->requestUrl();
    if (m_files) {
        m_runner.run([pending, url, files = m_files] {
            std::optional<QString> path = PageAddress::snapshotPath(url);
            if (!path) {
                answerJob(pending, std::nullopt, {});
                return;
            }
            std::optional<QByteArray> bytes = files->file(*path);
            // A folder of the snapshot is asked for again as its index.html.
            if (!bytes && extensionOf(*path).isEmpty()) {
                *path += QStringLiteral("/index.html");
                bytes = files->file(*path);
            }
            answerJob(pending, std::move(bytes), extensionOf(*path));
        });
        return;
    }
    m_runner.run([pending, url, root = m_root] {
        const std::optional<QString> path = PageAddress::file(url, root);
        if (!path) {
            answerJob(pending, std::nullopt, {});
            return;
        }
        answerJob(pending, readPageFile(*path), extensionOf(*path));
    });
}

} // namespace qh
