#include "Pages/FolderScheme.h"

#include "BuildMode/SnapshotFiles.h"
#include "Pages/PageAddress.h"
#include "Support/TaskRunner.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QWebEngineUrlRequestJob>

namespace qh {

namespace {

// What a read found: the file's bytes, or nothing, and the extension that types them.
struct Found {
    std::optional<QByteArray> bytes;
    QString extension;
};

// Answers on the GUI thread; a request the engine dropped meanwhile is not answered.
void answerJob(QWebEngineUrlRequestJob& job, const Found& found)
{
    if (!found.bytes) {
        // No status can be sent with this engine: a failed request is its 404.
        job.fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    auto* buffer = new QBuffer(&job);
    buffer->setData(*found.bytes);
    buffer->open(QIODevice::ReadOnly);
    job.reply(PageAddress::contentType(found.extension).toUtf8(), buffer);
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
    const QUrl url = job->requestUrl();
    const auto answer = [job](const Found& found) { answerJob(*job, found); };
    if (m_files) {
        m_runner.runFor(
            job,
            [url, files = m_files]() -> Found {
                std::optional<QString> path = PageAddress::snapshotPath(url);
                if (!path)
                    return {};
                std::optional<QByteArray> bytes = files->file(*path);
                // A folder of the snapshot is asked for again as its index.html.
                if (!bytes && extensionOf(*path).isEmpty()) {
                    *path += QStringLiteral("/index.html");
                    bytes = files->file(*path);
                }
                return { std::move(bytes), extensionOf(*path) };
            },
            answer);
        return;
    }
    m_runner.runFor(
        job,
        [url, root = m_root]() -> Found {
            const std::optional<QString> path = PageAddress::file(url, root);
            if (!path)
                return {};
            return { readPageFile(*path), extensionOf(*path) };
        },
        answer);
}

} // namespace qh
