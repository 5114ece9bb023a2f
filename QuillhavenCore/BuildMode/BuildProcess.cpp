#include "BuildMode/BuildProcess.h"

#include "Providers/AgentLocator.h"
#include "Support/ChildProcess.h"
#include "Support/Text.h"

#include <csignal>
#include <limits>
#include <mutex>
#include <thread>

namespace qh {

struct BuildProcess::State {
    mutable std::mutex lock;
    pid_t pid = 0;
    bool started = false;
    bool stopped = false;
    CancellationToken stop;
};

BuildProcess::BuildProcess(QString executable, QStringList arguments, QString directory,
    QMap<QString, QString> environment, QByteArray input)
    : m_executable(std::move(executable))
    , m_arguments(std::move(arguments))
    , m_directory(std::move(directory))
    , m_environment(std::move(environment))
    , m_input(std::move(input))
    , m_state(std::make_shared<State>())
{
}

BuildProcess::~BuildProcess() = default;

QMap<QString, QString> BuildProcess::environment(const QMap<QString, QString>& extra)
{
    // The agent programs' discovery needs the same environment from a lower layer.
    return AgentLocator::childEnvironment(extra);
}

Expected<void, BuildError> BuildProcess::start(LineHandler onLine, ExitHandler onExit)
{
    bool alreadyStopped = false;
    {
        std::lock_guard guard(m_state->lock);
        if (m_state->started)
            return Unexpected(BuildError::couldNotStart(QStringLiteral("it was started before")));
        m_state->started = true;
        alreadyStopped = m_state->stopped;
    }
    if (alreadyStopped) {
        // A stop that came first means the run never begins: a child signalled in its
        // first milliseconds may still be installing handlers and lose the interrupt.
        // It is reported as an interrupted run, from another thread like every report.
        std::thread([onExit = std::move(onExit)]() {
            if (onExit)
                onExit(128 + SIGINT, QString());
        }).detach();
        return {};
    }
    ChildProcess::Spec spec;
    spec.program = m_executable;
    spec.arguments = m_arguments;
    spec.environment = m_environment;
    spec.environment.insert(QStringLiteral("PWD"), m_directory);
    spec.environment.remove(QStringLiteral("OLDPWD"));
    spec.directory = m_directory;
    spec.input = m_input.isEmpty() ? ChildProcess::Input::Null : ChildProcess::Input::Bytes;
    spec.inputBytes = m_input;
    spec.keepErrors = true;
    spec.errorTail = errorTailBytes;
    spec.stopGrace = std::chrono::seconds(4);
    spec.exitGrace = std::chrono::seconds(3);
    spec.interruptFirst = true;
    spec.readWhileStopping = true;
    auto child = ChildProcess::start(spec, m_state->stop);
    if (!child)
        return Unexpected(BuildError::couldNotStart(child.error()));
    {
        std::lock_guard guard(m_state->lock);
        m_state->pid = (*child)->pid();
    }
    std::thread([child = std::shared_ptr<ChildProcess>(std::move(*child)), onLine = std::move(onLine),
                    onExit = std::move(onExit)]() {
        LineSplitter lines(onLine);
        const ChildProcess::Result result = child->finish(
            ChildProcess::Clock::time_point::max(), [&lines](const QByteArray& chunk) { lines.feed(chunk); },
            std::numeric_limits<qsizetype>::max());
        lines.finish();
        const QString errors = QString::fromUtf8(result.errors);
        if (onExit)
            onExit(result.exitStatus, errors);
    }).detach();
    return {};
}

void BuildProcess::stop()
{
    {
        std::lock_guard guard(m_state->lock);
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

void BuildProcess::LineSplitter::finish()
{
    deliver(m_pending);
    m_pending.clear();
    m_overlong = false;
}

void BuildProcess::LineSplitter::deliver(const QByteArray& line)
{
    if (line.isEmpty() || !m_onLine)
        return;
    if (auto text = Text::strictUtf8(line))
        m_onLine(*text);
}

} // namespace qh
