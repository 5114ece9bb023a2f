/*
 * Runs the replay export from start to finish. present takes a snapshot of the open deck, asks for
 * a save path, puts a stoppable notice on the session and hands render to ExportJobs as a worker
 * job. render paints each step of the plan with one FilmPainter and appends it to the FilmWriter
 * with its repeat count, checking the token between steps. Progress and the outcome are posted
 * back through a TaskMailbox tied to the application. They go to the session that asked or, if it
 * has closed, to the deck open at that time.
 */
#include "DeckExport/ReplayVideo.h"

#include "App/AppModel.h"
#include "App/Preferences.h"
#include "DeckExport/ExportJobs.h"
#include "DeckExport/FilmPainter.h"
#include "DeckExport/ReplayPlan.h"
#include "Export/Exporter.h"
#include "Export/FileReveal.h"
#include "Export/FilmWriter.h"
#include "Model/Project.h"
#include "Session/OpenDeckPointer.h"
#include "Support/TaskMailbox.h"

#include <QCoreApplication>
#include <QPointer>

#include <cmath>

namespace qh {

namespace {

// A notice that stays until the film's end replaces it.
constexpr double filmNoticeSeconds = 24 * 60 * 60;

OpenDeck* sessionFor(const OpenDeckPointer& asked, const QPointer<AppModel>& app)
{
    // The asking session is used first. If it has closed, the app's current deck is used, or null
    // when the app is gone too.
    if (asked)
        return asked.get();
    return app ? app->openDeck() : nullptr;
}

} // namespace

std::optional<QString> ReplayVideo::render(const Project& project, const DeckTheme& theme,
    ConnectionStyle style, const QString& path, const CancellationToken& token,
    const std::function<void(double)>& progress)
{
    ReplayPlan plan = ReplayPlan::make(project);
    if (plan.isEmpty())
        return QStringLiteral("the deck has no starting card.");
    // The total counts repeats, so progress measures frames written, not steps.
    const qint64 total = plan.frameCount();
    FilmWriter writer(path);
    if (auto error = writer.start())
        return error;
    FilmPainter painter(project, std::move(plan), theme, style);
    for (const ReplayPlan::Step& step : painter.plan().steps) {
        // A stop takes effect between steps, after the current frame has been appended. present
        // reports it from the token, so this message is not the one shown.
        if (token.isCancelled())
            return QStringLiteral("stopped.");
        if (auto error = writer.append(painter.paint(step), step.repeat))
            return error;
        if (progress)
            progress(double(writer.framesWritten()) / double(total));
    }
    if (token.isCancelled())
        return QStringLiteral("stopped.");
    return writer.finish();
}

void ReplayVideo::present(AppModel& app, const DeckTheme& theme)
{
    OpenDeck* session = app.openDeck();
    if (!session)
        return;
    // The film's content is taken now: later edits don't reach it.
    const Project project = session->project();
    if (!project.root()) {
        session->notify(failurePrefix.toString() + QStringLiteral("the deck has no starting card."));
        return;
    }
    const auto path = app.prompts().chooseSaveFile(Exporter::sanitized(project.name) + QStringLiteral(".mp4"),
        QStringLiteral("MPEG-4 film (*.mp4)"), QStringLiteral("mp4"));
    // Dismissing the save dialog starts nothing and leaves no notice.
    if (!path)
        return;
    const ConnectionStyle style
        = connectionStyleFromWord(app.prefs().connectionStyle()).value_or(ConnectionStyle::Ink);

    CancellationToken token;
    const OpenDeckPointer asked(session);
    const QPointer<AppModel> owner(&app);
    // The same stop closure goes on every progress notice, so Stop keeps working after a notice is
    // replaced.
    const auto stop = [token] { token.cancel(); };
    session->notify(QStringLiteral("Rendering replay…"), QStringLiteral("Stop"), filmNoticeSeconds, stop);

    const QString file = *path;
    // Answers come back while the application lives.
    auto box = std::make_shared<const TaskMailbox>(QCoreApplication::instance());
    // Everything the job needs is captured by value, including the project snapshot taken above.
    ExportJobs::start(token, [box, project, theme, style, file, token, asked, owner, stop] {
        int shownPercent = 0;
        const auto progress = [&](double share) {
            const int percent = int(std::floor(share * 100));
            // Posts only when the whole percent changes and never for 100, so at most 99 progress
            // messages are queued.
            if (percent == shownPercent || percent >= 100)
                return;
            shownPercent = percent;
            box->post([asked, owner, percent, stop, token] {
                OpenDeck* session = sessionFor(asked, owner);
                // A progress message that arrives after Stop is dropped, so the notice doesn't go
                // back to counting.
                if (session && !token.isCancelled())
                    session->notify(QStringLiteral("Rendering replay… %1%").arg(percent),
                        QStringLiteral("Stop"), filmNoticeSeconds, stop);
            });
        };
        const std::optional<QString> error = render(project, theme, style, file, token, progress);
        // Read after render returns, so a stop pressed at any point before this line is reported
        // as "Replay stopped", even ahead of an error.
        const bool stopped = token.isCancelled();
        box->post([asked, owner, error, stopped, file] {
            OpenDeck* session = sessionFor(asked, owner);
            if (!session)
                return;
            if (stopped)
                session->notify(QStringLiteral("Replay stopped"));
            else if (error)
                session->notify(failurePrefix.toString() + *error);
            else
                session->notify(QStringLiteral("Replay saved"), QStringLiteral("Show"),
                    OpenDeck::noticeSeconds, [file] { FileReveal::show(file); });
        });
    });
}

void ReplayVideo::stopAll()
{
    ExportJobs::stopAll();
}

} // namespace qh
