#include "DeckExport/ExportCommands.h"

#include "App/AppModel.h"
#include "App/Preferences.h"
#include "DeckExport/ExportCanvas.h"
#include "Export/Exporter.h"
#include "Session/ProjectSession.h"
#include "Store/Exchange.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImageWriter>
#include <QPointer>
#include <QSaveFile>
#include <QThreadPool>

namespace qh {

std::optional<QString> Exporter::writeWhole(const QString& path, const QByteArray& data)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    if (file.write(data) != data.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return reason;
    }
    if (!file.commit())
        return file.errorString();
    return std::nullopt;
}

bool Exporter::save(AppPrompts& prompts, const QString& name, const QString& filter, const QString& suffix,
    const std::function<Bytes()>& make)
{
    const auto path = prompts.chooseSaveFile(sanitized(name) + u'.' + suffix, filter, suffix);
    if (!path)
        return false;
    const Bytes bytes = make();
    std::optional<QString> error = bytes.error;
    if (!error)
        error = writeWhole(*path, bytes.data);
    if (error)
        prompts.alert(failureMessage.toString(), *error);
    return true;
}

void Exporter::exportMarkdown(AppPrompts& prompts, const Project& project)
{
    save(prompts, project.name, QStringLiteral("Markdown (*.md)"), QStringLiteral("md"), [&project] {
        return Bytes { textFile(Exchange::markdown(project)), std::nullopt };
    });
}

Exporter::Bytes Exporter::picture(
    const Project& project, const DeckTheme& theme, const QString& connectionStyle)
{
    const std::optional<QRectF> bounds = ExportCanvas::pictureBounds(project);
    if (!bounds)
        return { {}, QStringLiteral("The deck has nothing to draw.") };
    const ExportCanvas canvas { project, theme,
        connectionStyleFromWord(connectionStyle).value_or(ConnectionStyle::Ink), *bounds };
    const QImage image = canvas.render(ExportCanvas::pictureScale(*bounds));
    if (image.isNull())
        return { {}, QStringLiteral("There isn't enough memory for a picture this large.") };
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(image))
        return { {}, writer.errorString() };
    return { png, std::nullopt };
}

void Exporter::exportImage(AppModel& app, const DeckTheme& theme)
{
    ProjectSession* session = app.session();
    if (!session || session->project().cards.isEmpty())
        return;
    const Project project = session->project();
    const auto path = app.prompts().chooseSaveFile(sanitized(project.name) + QStringLiteral(".png"),
        QStringLiteral("PNG image (*.png)"), QStringLiteral("png"));
    if (!path)
        return;
    const QString style = app.prefs().connectionStyle();
    const QPointer<AppModel> owner(&app);
    const QString file = *path;
    // A big deck takes seconds to paint and encode: off the GUI thread.
    QThreadPool::globalInstance()->start([project, theme, style, file, owner] {
        const Bytes bytes = picture(project, theme, style);
        std::optional<QString> error = bytes.error;
        if (!error)
            error = writeWhole(file, bytes.data);
        if (!error)
            return;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [owner, error] {
                if (owner)
                    owner->prompts().alert(failureMessage.toString(), *error);
            },
            Qt::QueuedConnection);
    });
}

} // namespace qh
