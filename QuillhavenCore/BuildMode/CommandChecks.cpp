#include "BuildMode/CommandChecks.h"

#include "AgentTools/PermissionRequest.h"
#include "BuildMode/BuildProcess.h"
#include "BuildMode/CheckPlan.h"
#include "BuildMode/WorkspaceAccess.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QMetaObject>
#include <QMutex>
#include <QWaitCondition>

#include <atomic>
#include <memory>

namespace qh {

namespace {

// What the GUI thread and the worker share while one series of checks runs.
struct CheckSeries {
    std::atomic<bool> cancelled = false;
    std::atomic<bool> timedOut = false;
    QMutex lock;
    QWaitCondition changed;
    std::optional<std::pair<int, QString>> ending; // the running command's exit
    QStringList lines; // its last output lines
    int command = 0; // which command of the series runs; a late exit of another is ignored

    void wake()
    {
        const QMutexLocker locked(&lock);
        changed.wakeAll();
    }
};

void onGui(std::function<void()> work)
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work), Qt::QueuedConnection);
}

BuildCheck commandCheck(const CheckPlan::Command& command, bool passed, std::optional<QString> detail)
{
    return BuildCheck { command.name, passed, std::move(detail), command.criteria };
}

// Runs one command to its end, its time limit or a stop; on the worker.
BuildCheck runCommand(const CheckPlan::Command& command, const QString& folder, qint64 limitSeconds,
    const std::shared_ptr<CheckSeries>& series)
{
    BuildProcess process(QStringLiteral("/bin/sh"), { QStringLiteral("-c"), command.command }, folder,
        BuildProcess::environment({ { QStringLiteral("BROWSER"), QStringLiteral("none") } }));
    {
        const QMutexLocker locked(&series->lock);
        series->ending.reset();
        series->lines.clear();
        series->timedOut = false;
        ++series->command;
    }
    const int current = series->command;
    const auto started = process.start(
        [series, current](const QString& line) {
            const QMutexLocker locked(&series->lock);
            if (series->command != current)
                return;
            series->lines.append(line);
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
    if (!started)
        return commandCheck(
            command, false, QStringLiteral("Couldn't start ") + command.command + QStringLiteral("."));
    QMutexLocker locked(&series->lock);
    while (!series->ending && !series->cancelled && !series->timedOut)
        series->changed.wait(&series->lock);
    if (!series->ending) {
        // The first ending wins: a stopped or timed-out command is not waited for.
        process.stop();
        if (series->cancelled)
            return commandCheck(command, false, QStringLiteral("This check was stopped."));
        return commandCheck(command, false,
            command.command + QStringLiteral(" didn't finish within %1 seconds.").arg(limitSeconds));
    }
    const auto [code, errors] = *series->ending;
    if (code == 0)
        return commandCheck(command, true, std::nullopt);
    return commandCheck(command, false,
        CheckPlan::failureExcerpt(errors + u'\n' + series->lines.join(u'\n'), CommandChecks::excerptLines));
}

} // namespace

void CommandChecks::run(
    const BuildRun& run, std::function<bool()> cancelled, std::function<void(QList<BuildCheck>)> done)
{
    QStringList rules;
    if (run.access == BuildAccess::Edit && m_rules)
        rules = m_rules->rules(WorkspaceAccess::canonical(run.folder));
    const QString folder = run.folder;
    const BuildAccess access = run.access;
    std::optional<QDateTime> deadline;
    if (run.goal)
        deadline = run.goal->startedAt.addMSecs(qint64(run.goal->limits.timeSeconds() * 1000));
    const QDateTime now = m_clock.now();
    auto series = std::make_shared<CheckSeries>();

    // The stop watch and the time limits live on the GUI thread; the worker hears of them
    // through the series.
    auto watch = std::make_shared<std::function<void()>>();
    auto wait = std::make_shared<std::unique_ptr<SessionClock::Wait>>();
    SessionClock* clock = &m_clock;
    *watch = [series, cancelled, watch, wait, clock] {
        if (cancelled()) {
            series->cancelled = true;
            series->wake();
            return;
        }
        *wait = clock->after(std::chrono::milliseconds(100), [watch] { (*watch)(); });
    };
    (*watch)();

    const auto armLimit = [clock, series](qint64 seconds) {
        auto limit = std::make_shared<std::unique_ptr<SessionClock::Wait>>();
        onGui([clock, series, seconds, limit] {
            *limit = clock->after(std::chrono::seconds(seconds), [series, limit] {
                series->timedOut = true;
                series->wake();
            });
        });
        return limit;
    };

    m_runner.run([series, folder, access, rules, deadline, now, done, watch, wait, armLimit] {
        QList<BuildCheck> checks;
        for (const CheckPlan::Command& command : CheckPlan::commands(folder)) {
            if (series->cancelled)
                break;
            if (command.validationError) {
                checks.append(commandCheck(command, false, command.validationError));
                continue;
            }
            if (access == BuildAccess::Edit
                && !PermissionRequest::allows(rules, QStringLiteral("Bash"),
                    QJsonObject { { QStringLiteral("command"), command.command } }, folder))
                continue;
            qint64 limit = commandLimit.count();
            if (deadline) {
                const qint64 left = now.secsTo(*deadline);
                if (left <= 0) {
                    checks.append(commandCheck(command, false,
                        QStringLiteral("The goal reached its time limit before this check.")));
                    break;
                }
                limit = std::min(limit, left);
            }
            const auto timer = armLimit(limit);
            checks.append(runCommand(command, folder, limit, series));
            onGui([timer] { timer->reset(); });
        }
        onGui([checks, done, watch, wait] {
            // Ends the stop watch, which holds itself.
            wait->reset();
            *watch = nullptr;
            done(checks);
        });
    });
}

} // namespace qh
