/*
 * Runs one child program in its own process group and turns its output into callbacks. start and
 * launch each claim the single start, build a ChildProcess spec, and go through spawn, which is
 * where an earlier stop is honoured. A detached thread then reads the child to its end with
 * followChild. The mutex-guarded State is what stop, terminateNow, pid and wasStopped share across
 * threads, and launch's thread keeps its own pointer to it.
 */
#include "BuildMode/BuildProcess.h"

#include "Providers/AgentLocator.h"
#include "Support/ChildProcess.h"
#include "Support/Text.h"

#include <csignal>
#include <limits>
#include <mutex>
#include <thread>

namespace qh {

// pid stays 0 until a spawn succeeds. started guards the single start, stopped records any stop,
// and stop is the token given to the child.
struct BuildProcess::State {
    mutable std::mutex lock;
    pid_t pid = 0;
    bool started = false;
    bool stopped = false;
    CancellationToken stop;
};

BuildProcess::BuildProcess(QString executable, QStringList arguments, QString directory,
    QMap<QString, QString> environment, QByteArray input, Environment kind)
    : m_executable(std::move(executable))
    , m_arguments(std::move(arguments))
    , m_directory(std::move(directory))
    , m_environment(std::move(environment))
    , m_input(std::move(input))
    , m_extraEnvironment(kind == Environment::ExtraEntries)
    , m_state(std::make_shared<State>())
{
}

BuildProcess::~BuildProcess() = default;

QMap<QString, QString> BuildProcess::environment(const QMap<QString, QString>& extra)
{
    // The agent programs' discovery needs the same environment from a lower layer.
    return AgentLocator::childEnvironment(extra);
}

ChildProcess::Spec BuildProcess::spec() const
{
    ChildProcess::Spec spec;
    spec.program = m_executable;
    spec.arguments = m_arguments;
    spec.environment = m_environment;
    spec.directory = m_directory;
    // Empty input makes standard input the null device rather than an empty pipe.
    spec.input = m_input.isEmpty() ? ChildProcess::Input::Null : ChildProcess::Input::Bytes;
    spec.inputBytes = m_input;
    spec.keepErrors = true;
    spec.errorTail = errorTailBytes;
    // These four seconds are the delay before the SIGKILL that stop promises.
    spec.stopGrace = std::chrono::seconds(4);
    spec.exitGrace = std::chrono::seconds(3);
    spec.interruptFirst = true;
    spec.readWhileStopping = true;
    return spec;
}

// Returns true to exactly one caller. Every later call, from start or launch, gets false.
bool BuildProcess::claimStart()
{
    std::lock_guard guard(m_state->lock);
    if (m_state->started)
        return false;
    m_state->started = true;
    return true;
}

namespace {

// Reads the child to its end and reports the exit; on the child's own thread.
void followChild(
    ChildProcess& child, const BuildProcess::LineHandler& onLine, const BuildProcess::ExitHandler& onExit)
{
    // The deadline and the read limit are the largest values, so the child is read until it ends,
    // with no cap. Each chunk goes to the splitter as it arrives.
    BuildProcess::LineSplitter lines(onLine);
    const ChildProcess::Result result = child.finish(
        ChildProcess::Clock::time_point::max(), [&lines](const QByteArray& chunk) { lines.feed(chunk); },
        std::numeric_limits<qsizetype>::max());
    // A last line that had no line feed is delivered before onExit, so no line follows the exit
    // report.
    lines.finish();
    const QString errors = QString::fromUtf8(result.errors);
    if (onExit)
        onExit(result.exitStatus, errors);
}

} // namespace

// Spawns the child, unless a stop came first; on whichever thread calls it. A stop that
// came first means the run never begins: a child signalled in its first milliseconds may
// still be installing handlers and lose the interrupt.
auto BuildProcess::spawn(const std::shared_ptr<State>& state, ChildProcess::Spec spec, bool extraEnvironment)
    -> Spawned
{
    {
        std::lock_guard guard(state->lock);
        if (state->stopped)
            return Spawned { nullptr, std::nullopt };
    }
    // The first read of the login shell's PATH may take seconds: it happens here.
    if (extraEnvironment)
        spec.environment = environment(spec.environment);
    // PWD names the child's own directory, and OLDPWD is removed so it is not inherited from this
    // program.
    spec.environment.insert(QStringLiteral("PWD"), spec.directory);
    spec.environment.remove(QStringLiteral("OLDPWD"));
    auto child = ChildProcess::start(spec, state->stop);
    if (!child)
        return Spawned { nullptr, child.error() };
    // The pid is stored under the lock, so terminateNow reads either 0 or the child's real group.
    std::lock_guard guard(state->lock);
    state->pid = (*child)->pid();
    return Spawned { std::shared_ptr<ChildProcess>(std::move(*child)), std::nullopt };
}

Expected<void, BuildError> BuildProcess::start(LineHandler onLine, ExitHandler onExit)
{
    if (!claimStart())
        return Unexpected(BuildError::couldNotStart(QStringLiteral("it was started before")));
    Spawned spawned = spawn(m_state, spec(), m_extraEnvironment);
    if (spawned.failure)
        return Unexpected(BuildError::couldNotStart(*spawned.failure));
    // A stop that came first is reported as an interrupted run, from another thread like
    // every report.
    std::thread([child = std::move(spawned.child), onLine = std::move(onLine), onExit = std::move(onExit)]() {
        if (child)
            followChild(*child, onLine, onExit);
        else if (onExit)
            onExit(128 + SIGINT, QString());
    }).detach();
    return {};
}

void BuildProcess::launch(LineHandler onLine, ExitHandler onExit)
{
    if (!claimStart()) {
        // Even a repeated launch reports through onExit on a thread of its own, never on the
        // caller's.
        std::thread([onExit = std::move(onExit)]() {
            if (onExit)
                onExit(
                    notStarted, BuildError::couldNotStart(QStringLiteral("it was started before")).message());
        }).detach();
        return;
    }
    std::thread([state = m_state, spec = spec(), extra = m_extraEnvironment, onLine = std::move(onLine),
                    onExit = std::move(onExit)]() {
        Spawned spawned = spawn(state, spec, extra);
        // A spawned child is followed. Without onExit there is nothing to report. A failure
        // reports notStarted with its message, and otherwise a stop came first and the run is
        // reported as interrupted.
        if (spawned.child)
            followChild(*spawned.child, onLine, onExit);
        else if (!onExit)
            return;
        else if (spawned.failure)
            onExit(notStarted, BuildError::couldNotStart(*spawned.failure).message());
        else
            onExit(128 + SIGINT, QString());
    }).detach();
}

void BuildProcess::stop()
{
    {
        std::lock_guard guard(m_state->lock);
        // Setting stopped halts a spawn that has not yet checked it. Cancelling the token reaches
        // a child that is already started or being started.
        m_state->stopped = true;
    }
    m_state->stop.cancel();
}

void BuildProcess::terminateNow()
{
    pid_t pid = 0;
    {
        std::lock_guard guard(m_state->lock);
        m_state->stopped = true;
        pid = m_state->pid;
    }
    // Before a spawn there is no group to signal, so only the token is cancelled.
    if (pid <= 0) {
        m_state->stop.cancel();
        return;
    }
    ::kill(-pid, SIGTERM);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    ::kill(-pid, SIGKILL);
    m_state->stop.cancel();
}

pid_t BuildProcess::pid() const
{
    std::lock_guard guard(m_state->lock);
    return m_state->pid;
}

bool BuildProcess::wasStopped() const
{
    std::lock_guard guard(m_state->lock);
    return m_state->stopped;
}

// Splits chunks at line feeds and carries an unfinished line in m_pending across calls. Past
// lineLimit, the rest of that line is skipped up to its line feed, so a 70 MiB line delivers only
// its first 64 MiB.
void BuildProcess::LineSplitter::feed(const QByteArray& chunk)
{
    qsizetype from = 0;
    while (from < chunk.size()) {
        const qsizetype feed = chunk.indexOf('\n', from);
        const qsizetype end = feed < 0 ? chunk.size() : feed;
        const qsizetype room = lineLimit - m_pending.size();
        if (!m_overlong) {
            const qsizetype take = std::min(end - from, room);
            m_pending.append(chunk.constData() + from, take);
            // Once m_overlong is set, later chunks of the same line append nothing until its line
            // feed resets the flag.
            m_overlong = take < end - from;
        }
        if (feed < 0)
            return;
        deliver(m_pending);
        m_pending.clear();
        m_overlong = false;
        from = feed + 1;
    }
}

// Called once after the child's output ends.
void BuildProcess::LineSplitter::finish()
{
    deliver(m_pending);
    m_pending.clear();
    m_overlong = false;
}

// Empty lines are dropped, and so is any line that strictUtf8 rejects; no partly decoded text is
// delivered.
void BuildProcess::LineSplitter::deliver(const QByteArray& line)
{
    if (line.isEmpty() || !m_onLine)
        return;
    if (auto text = Text::strictUtf8(line))
        m_onLine(*text);
}

} // namespace qh
