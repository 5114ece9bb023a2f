/*
 * Implements the export commands on the GUI thread. The shared save asks for a path, makes the
 * bytes only then, and writes them in the background with an alert on failure; Markdown goes
 * through it. picture paints a deck in bands with BandedPicture and encodes each band into PNG
 * strips on the thread that painted it, then joins the strips. exportImage runs picture on a
 * worker: it shows progress and a Stop on the deck's notice, then posts the outcome back through a
 * TaskMailbox, looking up again which deck should hear it.
 */
#include "DeckExport/ExportCommands.h"

#include "App/AppModel.h"
#include "App/Preferences.h"
#include "DeckExport/BandedPicture.h"
#include "DeckExport/ExportCanvas.h"
#include "DeckExport/ExportJobs.h"
#include "Export/Exporter.h"
#include "Export/FileReveal.h"
#include "Export/StripedPng.h"
#include "Model/Project.h"
#include "Session/OpenDeck.h"
#include "Session/OpenDeckPointer.h"
#include "Store/Exchange.h"
#include "Support/FileReplace.h"
#include "Support/TaskMailbox.h"

#include <QCoreApplication>
#include <QMutex>
#include <QPointer>

#include <cmath>

namespace qh {

bool Exporter::save(QObject* context, AppPrompts& prompts, const QString& name, const QString& filter,
    const QString& suffix, const std::function<Bytes()>& make)
{
    // No chosen path is the only way this returns false.
    const auto path = prompts.chooseSaveFile(sanitized(name) + u'.' + suffix, filter, suffix);
    if (!path)
        return false;
    // `make` runs on the calling thread, after the path is chosen; an error it reports is alerted
    // and still counts as handled.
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
    // `project` is captured by reference, which holds only because save calls `make` before
    // returning.
    save(context, prompts, project.name, QStringLiteral("Markdown (*.md)"), QStringLiteral("md"), [&project] {
        return Bytes { textFile(Exchange::markdown(project)), std::nullopt };
    });
}

Exporter::Bytes Exporter::picture(const Project& project, const DeckTheme& theme,
    const QString& connectionStyle, const CancellationToken& token,
    const std::function<void(double)>& progress)
{
    const std::optional<QRectF> bounds = ExportCanvas::pictureBounds(project);
    if (!bounds)
        return { {}, QStringLiteral("The deck has nothing to draw.") };
    // An unknown connection style word falls back to Ink.
    const BandedPicture canvas(ExportCanvas {
        project, theme, connectionStyleFromWord(connectionStyle).value_or(ConnectionStyle::Ink), *bounds });
    // Each band made into the PNG's strips on the thread that painted it, while its rows
    // are at hand: the picture is never whole in memory, only its strips.
    const double scale = ExportCanvas::pictureScale(*bounds);
    QList<QList<StripedPng::Strip>> strips;
    int done = 0; // behind `told`
    bool failed = false; // behind `told`
    QMutex told;
    // The callback runs once per band on the painting threads; the mutex guards `strips`, `done`
    // and `failed`.
    const bool painted = canvas.paintBands(scale, token, [&](const BandedPicture::Band& band) {
        // Encoding happens before the lock is taken, so bands are encoded in parallel and only
        // storing them is serialized.
        std::optional<QList<StripedPng::Strip>> made
            = StripedPng::strips(band.rows, 0, band.rows.height(), token);
        QMutexLocker lock(&told);
        // The list is sized on the first band that arrives, so each band's strips go to its own
        // index whatever order bands finish in, and the join below reads them top to bottom.
        if (strips.isEmpty())
            strips.resize(band.count);
        if (!made) {
            // A failed band stores nothing; later bands still store theirs, but the result is an
            // error.
            failed = true;
            return;
        }
        strips[band.index] = *std::move(made);
        ++done;
        if (progress)
            progress(double(done) / band.count);
    });
    // Cancellation is checked first, so a stopped export reports being stopped even if painting
    // also failed.
    if (token.isCancelled())
        return { {}, pictureStopped.toString() };
    if (!painted)
        return { {}, QStringLiteral("There isn't enough memory for a picture this large.") };
    if (failed)
        return { {}, QStringLiteral("The picture couldn't be made into a PNG.") };
    QList<StripedPng::Strip> all;
    for (const QList<StripedPng::Strip>& band : std::as_const(strips))
        all.append(band);
    return { StripedPng::join(canvas.pixelsAt(scale), all), std::nullopt };
}

namespace {

// The picture's notice stays until its end replaces it.
constexpr double pictureNoticeSeconds = 24 * 60 * 60;

OpenDeck* pictureSession(const OpenDeckPointer& asked, const QPointer<AppModel>& app)
{
    // Prefers the deck the export started from while it lives, then the application's current
    // deck, else none.
    if (asked)
        return asked.get();
    return app ? app->openDeck() : nullptr;
}

} // namespace

void Exporter::exportImage(AppModel& app, const DeckTheme& theme)
{
    OpenDeck* session = app.openDeck();
    // Without a deck or cards nothing is asked or shown.
    if (!session || session->project().cards.isEmpty())
        return;
    // The project is copied, so the worker paints a snapshot that later edits don't reach.
    const Project project = session->project();
    const auto path = app.prompts().chooseSaveFile(sanitized(project.name) + QStringLiteral(".png"),
        QStringLiteral("PNG image (*.png)"), QStringLiteral("png"));
    if (!path)
        return;
    const QString style = app.prefs().connectionStyle();
    const QPointer<AppModel> owner(&app);
    const OpenDeckPointer asked(session);
    const QString file = *path;
    CancellationToken token;
    const auto stop = [token] { token.cancel(); };
    // The same stop action is given to every progress notice, so Stop stays on the notice as it is
    // replaced.
    session->notify(QStringLiteral("Rendering picture…"), QStringLiteral("Stop"), pictureNoticeSeconds, stop);
    // A big deck takes seconds to paint and encode: off the GUI thread.
    // Answers come back while the application lives.
    auto box = std::make_shared<const TaskMailbox>(QCoreApplication::instance());
    ExportJobs::start(token, [box, project, theme, style, file, token, asked, owner, stop] {
        // Posts only when the whole percent changes: a share of 0.437 gives 43, and later shares
        // up to 0.449 post nothing.
        int shownPercent = 0;
        const auto progress = [&](double share) {
            const int percent = int(std::floor(share * 100));
            if (percent == shownPercent)
                return;
            shownPercent = percent;
            box->post([asked, owner, percent, stop, token] {
                OpenDeck* session = pictureSession(asked, owner);
                // A progress notice that arrives after Stop is dropped, so it can't replace the
                // stopped notice.
                if (session && !token.isCancelled())
                    session->notify(QStringLiteral("Rendering picture… %1%").arg(percent),
                        QStringLiteral("Stop"), pictureNoticeSeconds, stop);
            });
        };
        const Bytes bytes = picture(project, theme, style, token, progress);
        std::optional<QString> error = bytes.error;
        // Stopped while the PNG was made: nothing is written.
        if (!error && token.isCancelled())
            error = pictureStopped.toString();
        if (!error) {
            if (auto written = FileReplace::write(file, bytes.data); !written)
                error = written.error();
        }
        // Stopped only when an error came too; a Stop after a successful write still reports the
        // picture saved.
        const bool stopped = token.isCancelled() && error;
        box->post([asked, owner, error, stopped, file] {
            // The deck is looked up again on the GUI thread, as it may have closed during the
            // work.
            OpenDeck* session = pictureSession(asked, owner);
            if (stopped) {
                if (session)
                    session->notify(QStringLiteral("Picture stopped"));
                return;
            }
            if (error) {
                if (session)
                    session->notify(QStringLiteral("Picture not saved"));
                // The alert needs the application model, so it is skipped once that is gone.
                if (owner)
                    owner->prompts().alert(failureMessage.toString(), *error);
                return;
            }
            if (session)
                session->notify(QStringLiteral("Picture saved"), QStringLiteral("Show"),
                    OpenDeck::noticeSeconds, [file] { FileReveal::show(file); });
        });
    });
}

} // namespace qh
