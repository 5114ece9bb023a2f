/*
 * Runs a folder's planned check commands on a worker thread, then checks its preview page, and
 * hands the list of results to a done callback. run gathers the permission rules and the goal
 * deadline. It starts a 100 ms stop watch that polls cancelled, and gives the worker a closure
 * that runs each command through runCommand. A shared CheckSeries carries stops and time limits,
 * which live on the GUI thread, to the blocked worker. When the worker's results come back,
 * checkPage decides how the preview is checked. A localhost address is first probed by PageProbe,
 * a file must lie inside the working folder, and capturePage asks the page camera for a verdict.
 */
#include "BuildMode/CommandChecks.h"

#include "AgentTools/PermissionRequest.h"
#include "BuildMode/BuildProcess.h"
#include "BuildMode/CheckPlan.h"
#include "BuildMode/DevServerPlan.h"
#include "BuildMode/WorkspaceAccess.h"
#include "Model/BuildRunSummary.h"
#include "Support/TaskMailbox.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QWaitCondition>

#include <atomic>
#include <memory>

namespace qh {

namespace {

// What the GUI thread and the worker share while one series of checks runs.
struct CheckSeries {
    // Set by the stop watch. The worker reads it between commands and while waiting.
    std::atomic<bool> cancelled = false;
    // Holds a command number rather than a flag. A limit that fires late for an earlier command
    // cannot end the current one, because the wait compares it with current.
    std::atomic<int> timedOut = 0; // the command whose time limit passed
    // Guards ending, lines and command. changed is waited on with it held.
    QMutex lock;
    QWaitCondition changed;
    std::optional<std::pair<int, QString>> ending; // the running command's exit
    QStringList lines; // its last output lines
    int command = 0; // which command of the series runs; a late exit of another is ignored

    // Makes the next command the current one, before its time limit is armed, so that a
    // limit passing at once is never forgotten.
    int begin()
    {
        const QMutexLocker locked(&lock);
        ending.reset();
        lines.clear();
        // Numbers start at 1, so timedOut's initial 0 never matches a running command.
        return ++command;
    }

    void wake()
    {
        const QMutexLocker locked(&lock);
        // Waking under the lock means a wake cannot slip between the worker's test and its wait.
        // The worker holds the lock from the test until wait releases it.
        changed.wakeAll();
    }
};

BuildCheck commandCheck(const CheckPlan::Command& command, bool passed, std::optional<QString> detail)
{
    return BuildCheck { command.name, passed, std::move(detail), command.criteria };
}

// Runs one command to its end, its time limit or a stop; on the worker.
BuildCheck runCommand(const CheckPlan::Command& command, const QString& folder, qint64 limitSeconds,
    const std::shared_ptr<CheckSeries>& series, int current)
{
    // Run through /bin/sh -c so the command may use shell syntax, with BROWSER set to none in its
    // environment.
    BuildProcess process(QStringLiteral("/bin/sh"), { QStringLiteral("-c"), command.command }, folder,
        BuildProcess::environment({ { QStringLiteral("BROWSER"), QStringLiteral("none") } }));
    const auto started = process.start(
        [series, current](const QString& line) {
            const QMutexLocker locked(&series->lock);
            // Output from a command other than the current one is dropped.
            if (series->command != current)
                return;
            series->lines.append(line);
            // Only the most recent keptLines lines are kept, so the oldest line goes first.
            if (series->lines.size() > CommandChecks::keptLines)
                series->lines.removeFirst();
        },
        [series, current](int code, const QString& errors) {
            const QMutexLocker locked(&series->lock);
            if (series->command != current)
                return;
            series->ending = std::pair { code, errors };
            series->changed.wakeAll();
        });
    // A command that cannot start fails at once and is not waited for.
    if (!started)
        return commandCheck(
            command, false, QStringLiteral("Couldn't start ") + command.command + QStringLiteral("."));
    QMutexLocker locked(&series->lock);
    // The loop guards against spurious wakeups. It leaves only on an exit, a stop, or this
    // command's own limit.
    while (!series->ending && !series->cancelled && series->timedOut != current)
        series->changed.wait(&series->lock);
    if (!series->ending) {
        // The first ending wins: a stopped or timed-out command is not waited for.
        process.stop();
        // When both a stop and a limit have happened, the stop's message is used.
        if (series->cancelled)
            return commandCheck(command, false, QStringLiteral("This check was stopped."));
        return commandCheck(command, false,
            command.command + QStringLiteral(" didn't finish within %1 seconds.").arg(limitSeconds));
    }
    const auto [code, errors] = *series->ending;
    if (code == 0)
        return commandCheck(command, true, std::nullopt);
    // The error text comes before the kept output lines, and failureExcerpt cuts the whole to
    // excerptLines.
    return commandCheck(command, false,
        CheckPlan::failureExcerpt(errors + u'\n' + series->lines.join(u'\n'), CommandChecks::excerptLines));
}

} // namespace

void CommandChecks::run(
    const BuildRun& run, std::function<bool()> cancelled, std::function<void(QList<BuildCheck>)> done)
{
    QStringList rules;
    // Rules are read only for Edit access with a rules source. Otherwise the list stays empty.
    if (run.access == BuildAccess::Edit && m_rules)
        rules = m_rules->rules(WorkspaceAccess::canonical(run.folder));
    const QString folder = run.folder;
    const BuildAccess access = run.access;
    std::optional<QDateTime> deadline;
    // The deadline is the goal's start plus its time limit. For example, a 90-second goal started
    // at t ends at t plus 90 000 ms.
    if (run.goal)
        deadline = run.goal->startedAt.addMSecs(qint64(run.goal->limits.timeSeconds() * 1000));
    // Read once here. The worker measures every command's remaining goal time from this moment.
    const QDateTime now = m_clock.now();
    auto series = std::make_shared<CheckSeries>();

    // The stop watch and the time limits live on the GUI thread; the worker hears of them
    // through the series.
    auto watch = std::make_shared<std::function<void()>>();
    auto wait = std::make_shared<std::unique_ptr<SessionClock::Wait>>();
    SessionClock* clock = &m_clock;
    *watch = [series, cancelled, watch, wait, clock] {
        // Each tick tests cancelled. On a stop it flags the series, wakes the worker and schedules
        // no further tick.
        if (cancelled()) {
            series->cancelled = true;
            series->wake();
            return;
        }
        *wait = clock->after(std::chrono::milliseconds(100), [watch] { (*watch)(); });
    };
    (*watch)();

    // What the worker asks of the GUI thread on the way, in order, while the application
    // lives; the checks' answer follows them there.
    auto gui = std::make_shared<const TaskMailbox>(QCoreApplication::instance());
    // The limit is armed on the GUI thread, where the clock lives. The holder is returned at once
    // and filled in when the post runs.
    const auto armLimit = [gui, clock, series](qint64 seconds, int current) {
        auto limit = std::make_shared<std::unique_ptr<SessionClock::Wait>>();
        gui->post([clock, series, seconds, limit, current] {
            *limit = clock->after(std::chrono::seconds(seconds), [series, limit, current] {
                // Marks which command ran out of time, and wakes the worker to see it.
                series->timedOut = current;
                series->wake();
            });
        });
        return limit;
    };

    const auto work = [gui, series, folder, access, rules, deadline, now, armLimit] {
        QList<BuildCheck> checks;
        // A stop is honoured between commands as well as during one.
        for (const CheckPlan::Command& command : CheckPlan::commands(folder)) {
            if (series->cancelled)
                break;
            // A command with a validation error is recorded as failed without being run.
            if (command.validationError) {
                checks.append(commandCheck(command, false, command.validationError));
                continue;
            }
            // Under Edit access, a command the rules do not allow as Bash is skipped and leaves no
            // check at all.
            if (access == BuildAccess::Edit
                && !PermissionRequest::allows(rules, QStringLiteral("Bash"),
                    QJsonObject { { QStringLiteral("command"), command.command } }, folder))
                continue;
            // The limit starts at commandLimit and is cut to the goal's remaining seconds. For
            // example, with 45 seconds left a longer limit becomes 45.
            qint64 limit = commandLimit.count();
            if (deadline) {
                const qint64 left = now.secsTo(*deadline);
                // Once the goal's time is used up, this command fails and no later command runs.
                if (left <= 0) {
                    checks.append(commandCheck(command, false,
                        QStringLiteral("The goal reached its time limit before this check.")));
                    break;
                }
                limit = std::min(limit, left);
            }
            const int current = series->begin();
            const auto timer = armLimit(limit, current);
            checks.append(runCommand(command, folder, limit, series, current));
            // The reset is posted to the GUI thread, where the wait was made. Posts run in order,
            // so it always follows the arming.
            gui->post([timer] { timer->reset(); });
        }
        return checks;
    };
    // The results are delivered with the application as context, and go on to checkPage.
    m_runner.runFor(QCoreApplication::instance(), work,
        [this, run, cancelled, done, watch, wait](QList<BuildCheck> checks) {
            // Ends the stop watch, which holds itself.
            wait->reset();
            *watch = nullptr;
            checkPage(run, std::move(checks), cancelled, done);
        });
}

namespace {

// Appended to failures of served previews, not of local files.
const QString devServerHint = QStringLiteral(" Start the project's dev server before checking its preview.");

BuildCheck pageCheck(bool passed, std::optional<QString> detail)
{
    return BuildCheck { QStringLiteral("Page"), passed, std::move(detail), {} };
}

bool isLocalhostName(const QString& host)
{
    const QString lower = host.toLower();
    // Matches "localhost" and any name ending in ".localhost", in any letter case.
    return lower == QLatin1String("localhost") || lower.endsWith(QLatin1String(".localhost"));
}

// One probe: each hop is a fresh request; the replies hold the probe until it answers.
struct PageProbe {
    QNetworkAccessManager* network = nullptr;
    std::function<void(std::optional<QString>)> answer;
    std::chrono::milliseconds limit;
    // Counts redirects followed; the probe follows at most 10.
    int hops = 0;

    // self is captured by the reply's handler, which keeps the probe alive until it answers.
    void fetch(std::shared_ptr<PageProbe> self, const QUrl& page)
    {
        QUrl asked = page;
        QNetworkRequest request;
        // localhost names are asked at the loopback address, never looked up.
        if (isLocalhostName(page.host())) {
            asked.setHost(QStringLiteral("127.0.0.1"));
            request.setRawHeader("Host",
                (page.host() + (page.port() >= 0 ? u':' + QString::number(page.port()) : QString()))
                    .toUtf8());
        }
        request.setUrl(asked);
        // Redirects are manual so each hop can be checked to be local before it is followed.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        // Cache and cookies are both bypassed, so every probe reaches the server itself.
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
        request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
        request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
        // The timeout applies to each hop, not to the whole chain.
        request.setTransferTimeout(int(limit.count()));
        QNetworkReply* reply = network->get(request);
        QObject::connect(reply, &QNetworkReply::finished, reply, [self, reply, page] {
            reply->deleteLater();
            const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
            // No HTTP status means nothing answered at all, for example a refused connection or a
            // timeout.
            if (!status.isValid()) {
                self->end(QStringLiteral("Nothing is answering at that local preview address."));
                return;
            }
            const int code = status.toInt();
            if (code >= 200 && code <= 299) {
                self->end(std::nullopt);
                return;
            }
            const QUrl location = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
            if (code >= 300 && code <= 399 && location.isValid() && self->hops < 10) {
                // A relative Location is resolved against the page that was just asked.
                const QUrl next = page.resolved(location);
                // A redirect leading off localhost is not followed and ends as a failure.
                if (DevServerPlan::isLocal(next)) {
                    ++self->hops;
                    self->fetch(self, next);
                    return;
                }
            }
            self->end(QStringLiteral("The local preview did not return a successful page."));
        });
    }

    void end(std::optional<QString> failure)
    {
        // Only the first end reaches the answer; later calls do nothing.
        if (!answer)
            return;
        // answer is cleared before it is called, so an end reached from inside the callback is
        // ignored.
        auto told = std::move(answer);
        answer = nullptr;
        told(std::move(failure));
    }
};

} // namespace

CommandChecks::CommandChecks(const BuildRules* rules, SessionClock& clock, TaskRunner& runner)
    : m_rules(rules)
    , m_clock(clock)
    , m_runner(runner)
{
}

CommandChecks::~CommandChecks() = default;

void CommandChecks::probe(
    const QUrl& page, std::chrono::milliseconds limit, std::function<void(std::optional<QString>)> answer)
{
    // The network manager is made on the first probe and reused by later ones.
    if (!m_network)
        m_network = std::make_unique<QNetworkAccessManager>();
    // With no time left, the probe fails without sending a request.
    if (limit.count() <= 0) {
        answer(QStringLiteral("The page check reached the goal's time limit."));
        return;
    }
    auto probe = std::make_shared<PageProbe>();
    probe->network = m_network.get();
    probe->answer = std::move(answer);
    // Each hop gets at most 3 seconds, however much goal time remains.
    probe->limit = std::min<std::chrono::milliseconds>(limit, std::chrono::seconds(3));
    probe->fetch(probe, page);
}

void CommandChecks::checkPage(const BuildRun& run, QList<BuildCheck> checks,
    const std::function<bool()>& cancelled, std::function<void(QList<BuildCheck>)> done)
{
    const std::optional<QUrl> page = BuildRunSummary::pageURL(run);
    // When the run was stopped or has no page URL, the command checks are passed on without a page
    // check.
    if (cancelled() || !page) {
        done(checks);
        return;
    }
    if (!page->isLocalFile()) {
        // A served preview must be local; anything else fails without a request.
        if (!DevServerPlan::isLocal(*page)) {
            checks.append(pageCheck(
                false, QStringLiteral("A checked preview must be in the working folder or on localhost.")));
            done(checks);
            return;
        }
        std::chrono::milliseconds limit = std::chrono::seconds(3);
        if (run.goal) {
            const QDateTime deadline
                = run.goal->startedAt.addMSecs(qint64(run.goal->limits.timeSeconds() * 1000));
            // For example, with 1.2 seconds to the deadline the limit becomes 1200 ms. A deadline
            // already passed gives zero or less, which probe turns into a failure.
            limit = std::min(limit, std::chrono::milliseconds(m_clock.now().msecsTo(deadline)));
        }
        const QUrl address = *page;
        probe(*page, limit,
            [this, run, address, checks, cancelled, done](std::optional<QString> failure) mutable {
                if (failure) {
                    checks.append(pageCheck(false, *failure + devServerHint));
                    done(checks);
                    return;
                }
                capturePage(run, address, std::move(checks), cancelled, std::move(done));
            });
        return;
    }
    const auto resolved = [](const QString& path) {
        // canonicalFilePath resolves symlinks but is empty for a missing file, so the cleaned path
        // is used instead.
        const QString canonical = QFileInfo(path).canonicalFilePath();
        return canonical.isEmpty() ? QDir::cleanPath(path) : canonical;
    };
    const QString folder = resolved(run.folder);
    // The added slash keeps a sibling such as /work/app2 from counting as inside /work/app. It
    // also means the folder path itself does not count as inside.
    if (!resolved(page->toLocalFile()).startsWith(folder + u'/')) {
        checks.append(pageCheck(false, QStringLiteral("The preview is outside the working folder.")));
        done(checks);
        return;
    }
    capturePage(run, *page, std::move(checks), cancelled, std::move(done));
}

void CommandChecks::capturePage(const BuildRun& run, const QUrl& page, QList<BuildCheck> checks,
    const std::function<bool()>& cancelled, std::function<void(QList<BuildCheck>)> done)
{
    if (!m_camera) {
        // No camera to take it with: the page is not checked, which the verdict must say.
        BuildCheck check
            = pageCheck(false, QStringLiteral("There's no page camera here, so the page wasn't looked at."));
        check.notChecked = true;
        checks.append(check);
        done(checks);
        return;
    }
    PageCapture::Request request;
    request.page = page;
    request.folder = run.folder;
    request.width = 1280;
    request.height = 800;
    request.waitMs = 900;
    // The check keeps only the verdict and the problems, never the picture.
    request.picture = false;
    // Under Edit access the capture is made offline.
    request.offline = run.access == BuildAccess::Edit;
    if (run.goal)
        request.deadline = run.goal->startedAt.addMSecs(qint64(run.goal->limits.timeSeconds() * 1000));
    request.cancelled = cancelled;
    // True for served pages, whose failures get the dev-server hint.
    const bool local = !page.isLocalFile();
    m_camera->capture(request, [checks, done, local](const PageCapture::Shot& shot) mutable {
        if (shot.failure) {
            checks.append(pageCheck(false, *shot.failure + (local ? devServerHint : QString())));
        } else if (shot.problems.isEmpty()) {
            checks.append(pageCheck(true, std::nullopt));
        } else {
            // At most the first six problems are kept, one per line.
            checks.append(pageCheck(false, QStringList(shot.problems.mid(0, 6)).join(u'\n')));
        }
        done(checks);
    });
}

} // namespace qh
