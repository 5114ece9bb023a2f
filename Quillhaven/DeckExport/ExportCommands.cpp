#include "DeckExport/ExportCommands.h"

#include "App/AppModel.h"
#include "App/Preferences.h"
#include "DeckExport/ExportCanvas.h"
#include "Export/Exporter.h"
#include "Model/Project.h"
#include "Session/OpenDeck.h"
#include "Store/Exchange.h"
#include "Support/FileReplace.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImageWriter>
#include <QPointer>
#include <QThreadPool>

namespace qh {

bool Exporter::save(QObject* context, AppPrompts& prompts, const QString& name, const QString& filter,
    const QString& suffix, const std::function<Bytes()>& make)
{
    const auto path = prompts.chooseSaveFile(sanitized(name) + u'.' + suffix, filter, suffix);
    if (!path)
        return false;
    Bytes bytes = make();
    if (bytes.error) {
        prompts.alert(failureMessage.toString(), *bytes.error);
        return true;
    }
    FileReplace::writeInBackground(
        *path, std::move(bytes.data), context, [&prompts](const Expected<void, QString>& written) {
            if (!written)
                prompts.alert(failureMessage.toString(), written.error());
        });
    return true;
}

void Exporter::exportMarkdown(QObject* context, AppPrompts& prompts, const Project& project)
{
    save(context, prompts, project.name, QStringLiteral("Markdown (*.md)"), QStringLiteral("md"), [&project] {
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
    OpenDeck* session = app.openDeck();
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
        if (!error) {
            if (auto written = FileReplace::write(file, bytes.data); !written)
                error = written.error();
        }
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
