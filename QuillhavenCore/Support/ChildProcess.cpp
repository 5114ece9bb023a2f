/*
 * Spawns a program in its own session, so its process group ID is its PID, with non-blocking pipes
 * for its input, output and optionally its errors. pump() is the single poll step: it reads
 * output, keeps the last errorTail bytes of errors, writes pending input, reaps the leader when
 * its pidfd fires, and notices cancellation through an eventfd. finish() runs pump() until the
 * leader ends, gives the rest of the group time to end, kills the group, and then drains the pipes
 * for at most a second. stop() and the destructor terminate, kill and reap whatever still runs.
 * Callers of start() must be off the GUI thread.
 */
#include "Support/ChildProcess.h"

#include "Support/ThreadGuard.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <locale.h>
#include <mutex>
#include <poll.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace qh {

namespace {

// Each read takes up to 64 KiB. readErrors() uses a buffer of this size on the stack.
constexpr qsizetype readChunk = 64 * 1024;
// How often a group that outlived its leader is looked at while it is given time to end.
constexpr auto groupTick = std::chrono::milliseconds(20);

// A write to a pipe whose reader has gone fails with EPIPE instead of ending this program.
void ignoreBrokenPipes()
{
    static std::once_flag once;
    std::call_once(once, [] { std::signal(SIGPIPE, SIG_IGN); });
}

void closeQuietly(int fd)
{
    if (fd >= 0)
        ::close(fd);
}

// Both ends are close-on-exec, so processes started from other threads do not inherit them and
// keep the pipes open.
bool makePipe(int ends[2])
{
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return false;
    return true;
}

// Non-blocking descriptors let pump() read and write whatever is ready, without stalling on a full
// or empty pipe.
void setNonBlocking(int fd)
{
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

// Follows the shell convention for a death by signal: SIGKILL (9) becomes 137. The result is -1
// when the child neither exited nor was signalled.
int decodeStatus(int status)
{
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}

// The C strings of a list, kept alive for the spawn call.
class CStrings {
public:
    void add(QByteArray text) { m_storage.push_back(std::move(text)); }
    // The pointer array is rebuilt on each call and ends with the null entry that posix_spawn
    // expects. It stays valid while the storage is not changed.
    char* const* pointers()
    {
        m_pointers.clear();
        for (QByteArray& text : m_storage)
            m_pointers.push_back(text.data());
        m_pointers.push_back(nullptr);
        return m_pointers.data();
    }

private:
    std::vector<QByteArray> m_storage;
    std::vector<char*> m_pointers;
};

int pollTimeout(ChildProcess::Clock::time_point now, ChildProcess::Clock::time_point until)
{
    if (until == ChildProcess::Clock::time_point::max())
        return -1;
    // Rounds up to whole milliseconds, so poll does not wake just before the deadline and loop
    // with a zero timeout. For example, 1.2 ms left gives 2. The clamp to one day keeps the value
    // in an int.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - now).count();
    return int(std::clamp<long long>(left, 0, 24 * 3600 * 1000));
}

} // namespace

// The eventfd a cancellation writes to. The token's callback owns it together with the
// process, so a cancellation racing with the end of a run never writes to a closed or
// reused descriptor.
struct ChildProcess::Wakeup {
    // The eventfd is non-blocking, so ring() never blocks, and its result is ignored. pump() only
    // needs the descriptor to become readable.
    int fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    ~Wakeup() { closeQuietly(fd); }
    void ring() const
    {
        const quint64 one = 1;
        [[maybe_unused]] const auto written = ::write(fd, &one, sizeof one);
    }
};

Expected<std::unique_ptr<ChildProcess>, QString> ChildProcess::start(
    const Spec& spec, const CancellationToken& token)
{
    ThreadGuard::offGuiThread("ChildProcess::start");
    ignoreBrokenPipes();
    int input[2] = { -1, -1 };
    int output[2] = { -1, -1 };
    int errors[2] = { -1, -1 };
    const bool pipedInput = spec.input != Input::Null;
    const auto closeAll = [&] {
        for (int fd : { input[0], input[1], output[0], output[1], errors[0], errors[1] })
            closeQuietly(fd);
    };
    // errno is read before closeAll(), because close() may change it.
    if ((pipedInput && !makePipe(input)) || !makePipe(output) || (spec.keepErrors && !makePipe(errors))) {
        const int error = errno;
        closeAll();
        return Unexpected(ChildProcess::systemText(error));
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Without piped input, the child reads /dev/null, so it sees the end of input at once.
    if (pipedInput)
        posix_spawn_file_actions_adddup2(&actions, input[0], 0);
    else
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, output[1], 1);
    if (spec.keepErrors)
        posix_spawn_file_actions_adddup2(&actions, errors[1], 2);
    else
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const QByteArray directory = QFile::encodeName(spec.directory);
    if (!spec.directory.isEmpty())
        posix_spawn_file_actions_addchdir_np(&actions, directory.constData());
    // The child keeps only descriptors 0, 1 and 2.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t all;
    sigfillset(&all);
    sigset_t none;
    sigemptyset(&none);
    // The child starts with every signal at its default action and none blocked. This undoes, for
    // example, the ignored SIGPIPE set by ignoreBrokenPipes. SETSID gives it a new group with ID
    // equal to its PID, which the kill(-m_pid, ...) calls target.
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(
        &attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    const QByteArray program = QFile::encodeName(spec.program);
    CStrings argv;
    argv.add(program);
    for (const QString& argument : spec.arguments)
        argv.add(argument.toUtf8());
    for (const QByteArray& argument : spec.rawArguments)
        argv.add(argument);
    CStrings envp;
    // The environment is exactly spec.environment: nothing of this program's environment is passed
    // on.
    for (auto it = spec.environment.cbegin(); it != spec.environment.cend(); ++it)
        envp.add(it.key().toUtf8() + '=' + it.value().toUtf8());

    pid_t pid = 0;
    // posix_spawn returns its error number rather than setting errno. It does not search PATH, so
    // the program must be a path.
    const int spawned
        = ::posix_spawn(&pid, program.constData(), &actions, &attributes, argv.pointers(), envp.pointers());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // The parent closes the child's ends, so the end of output arrives once the child and its
    // descendants close theirs. Setting them to -1 keeps closeAll() from closing them twice.
    for (int* childEnd : { &input[0], &output[1], &errors[1] }) {
        closeQuietly(*childEnd);
        *childEnd = -1;
    }
    if (spawned != 0) {
        closeAll();
        return Unexpected(ChildProcess::systemText(spawned));
    }

    std::unique_ptr<ChildProcess> child(new ChildProcess());
    child->m_pid = pid;
    // The pidfd is -1 where pidfd_open is unavailable. pump() then checks for the child's end on
    // every tick.
    child->m_pidfd = int(::syscall(SYS_pidfd_open, pid, 0));
    child->m_in = input[1];
    child->m_out = output[0];
    child->m_err = errors[0];
    for (int fd : { child->m_in, child->m_out, child->m_err })
        if (fd >= 0)
            setNonBlocking(fd);
    child->m_errorTail = spec.errorTail;
    child->m_stopGrace = spec.stopGrace;
    child->m_exitGrace = spec.exitGrace;
    child->m_interruptFirst = spec.interruptFirst;
    child->m_readWhileStopping = spec.readWhileStopping;
    // Byte input is queued and the pipe closes once it is written. With no bytes, the pipe closes
    // at once, so the child reads an immediate end of input.
    if (spec.input == Input::Bytes) {
        child->m_pending = spec.inputBytes;
        child->m_closeWhenDrained = true;
        if (child->m_pending.isEmpty())
            child->closeFd(child->m_in);
    }
    child->m_token = token;
    child->m_wakeup = std::make_shared<Wakeup>();
    // The callback holds its own shared_ptr to the Wakeup, so a late cancellation rings an eventfd
    // that is still open.
    child->m_cancelCallback = token.onCancel([wakeup = child->m_wakeup] { wakeup->ring(); });
    return child;
}

Expected<ChildProcess::Result, QString> ChildProcess::run(const Spec& spec, Clock::duration limit,
    const CancellationToken& token, const OutputSink& sink, qsizetype outputLimit)
{
    auto child = start(spec, token);
    if (!child)
        return Unexpected(child.error());
    return (*child)->finish(Clock::now() + limit, sink, outputLimit);
}

ChildProcess::~ChildProcess()
{
    // stop() kills and reaps whatever still runs before the callback is removed and the remaining
    // descriptors are closed.
    stop();
    m_token.removeCallback(m_cancelCallback);
    for (int* fd : { &m_in, &m_out, &m_err, &m_pidfd })
        closeFd(*fd);
}

void ChildProcess::send(const QByteArray& bytes)
{
    if (m_in < 0 || bytes.isEmpty())
        return;
    // The already-written prefix is dropped before appending, so the buffer holds only unsent
    // bytes. Bytes sent after the input is closed are ignored.
    m_pending.remove(0, m_pendingOffset);
    m_pendingOffset = 0;
    m_pending.append(bytes);
}

void ChildProcess::closeInput()
{
    m_closeWhenDrained = true;
    // With nothing pending, the input closes now. Otherwise, writeInput() closes it once the
    // pending bytes are drained.
    if (m_pendingOffset >= m_pending.size())
        closeFd(m_in);
}

QByteArray ChildProcess::takeOutput()
{
    return std::exchange(m_output, QByteArray());
}

ChildProcess::Wait ChildProcess::waitForOutput(Clock::time_point deadline)
{
    // Also returns Output when the output pipe reached its end with nothing read, so callers must
    // check takeOutput() for an empty result.
    while (m_output.isEmpty() && m_out >= 0) {
        switch (pump(deadline)) {
        case Pass::TimedOut:
            return Wait::TimedOut;
        case Pass::Cancelled:
            return Wait::Cancelled;
        case Pass::Progress:
        case Pass::Idle:
            break;
        }
    }
    return Wait::Output;
}

ChildProcess::Result ChildProcess::finish(
    Clock::time_point deadline, const OutputSink& sink, qsizetype outputLimit)
{
    Result result;
    qsizetype total = 0;
    // Hands new output on; false once there is more than the limit.
    const auto deliver = [&] {
        if (m_output.isEmpty())
            return true;
        const QByteArray chunk = takeOutput();
        total += chunk.size();
        if (total > outputLimit)
            return false;
        if (sink)
            sink(chunk);
        else
            result.output += chunk;
        return true;
    };
    const auto stopped = [&](End end) {
        stop();
        result.end = end;
        result.errors = m_errors;
        return result;
    };

    // A cancellation that reads while stopping signals the group and keeps reading until
    // the leader has ended, with SIGKILL once the stop grace has passed.
    bool stopping = false;
    Clock::time_point killAt = Clock::time_point::max();
    while (!m_reaped) {
        // While stopping, the token is no longer heeded, so the eventfd that stays readable does
        // not report Cancelled on every pass.
        const Pass pass = pump(std::min(deadline, killAt), !stopping);
        if (!deliver())
            return stopped(End::OutputTooLarge);
        // The stop grace has passed without the leader ending, so the group is killed once and the
        // loop waits for the reap.
        if (stopping && Clock::now() >= killAt) {
            killGroup();
            killAt = Clock::time_point::max();
            continue;
        }
        if (pass == Pass::TimedOut)
            return stopped(End::TimedOut);
        if (pass == Pass::Cancelled) {
            if (!m_readWhileStopping)
                return stopped(End::Cancelled);
            stopping = true;
            // The end is set to Cancelled here, so the Exited default below does not overwrite it.
            result.end = End::Cancelled;
            closeFd(m_in);
            if (m_interruptFirst)
                ::kill(-m_pid, SIGINT);
            ::kill(-m_pid, SIGTERM);
            killAt = Clock::now() + m_stopGrace;
        }
    }

    // The leader has ended. Whatever it left in its group is asked to end too, and gets
    // the exit grace before SIGKILL; output is read meanwhile.
    if (::kill(-m_pid, SIGTERM) != 0)
        m_groupDone = true;
    // The failed kill() above means no member of the group is left, so no exit grace is needed.
    const Clock::time_point groupEnd = Clock::now() + m_exitGrace;
    while (!m_groupDone && Clock::now() < groupEnd && groupRuns(m_pid)) {
        const Clock::time_point until = std::min(groupEnd, Clock::now() + groupTick);
        // Idle means there is nothing left to poll, so the loop sleeps until the next tick rather
        // than spinning.
        if (pump(until, false) == Pass::Idle)
            std::this_thread::sleep_until(until);
        if (!deliver())
            return stopped(End::OutputTooLarge);
    }
    killGroup();
    // The pipes are read for at most a second more, so a descendant that left the group
    // and keeps them open cannot hold the caller.
    const Clock::time_point graceEnd = Clock::now() + std::chrono::seconds(1);
    while (m_out >= 0 || m_err >= 0) {
        const Pass pass = pump(graceEnd, false);
        if (!deliver())
            return stopped(End::OutputTooLarge);
        // A timeout or an idle pass ends the draining. Only a pass that made progress keeps
        // reading.
        if (pass != Pass::Progress)
            break;
    }
    closeFd(m_out);
    closeFd(m_err);
    closeFd(m_in);
    if (!stopping)
        result.end = End::Exited;
    // The loop above ran until m_reaped was set, so m_status holds the leader's decoded status.
    result.exitStatus = m_status;
    result.errors = m_errors;
    return result;
}

void ChildProcess::stop(std::chrono::milliseconds grace)
{
    // There is nothing to do when no child was started, or when its leader is reaped and its group
    // is already done.
    if (m_pid <= 0 || (m_reaped && m_groupDone))
        return;
    closeFd(m_in);
    m_pending.clear();
    m_pendingOffset = 0;
    // A positive grace first asks the group to end with SIGTERM. The loop stops early once the
    // leader is reaped and no member runs.
    if (grace.count() > 0 && ::kill(-m_pid, SIGTERM) == 0) {
        const Clock::time_point end = Clock::now() + grace;
        while (Clock::now() < end) {
            if (m_reaped && !groupRuns(m_pid))
                break;
            // Until the leader ends its pidfd wakes us; after that the group is looked at
            // every tick. Output is drained meanwhile so that a writer can reach its end.
            const Clock::time_point until = m_reaped ? std::min(end, Clock::now() + groupTick) : end;
            if (pump(until, false) == Pass::Idle)
                std::this_thread::sleep_until(until);
            // Output read while stopping is discarded. Reading it only keeps writers from blocking
            // on a full pipe.
            m_output.clear();
        }
    }
    killGroup();
    // After the group is killed, a blocking waitpid collects the leader's status.
    reap(true);
    closeFd(m_out);
    closeFd(m_err);
}

QString ChildProcess::systemText(int error)
{
    // The C locale's texts are the untranslated ones; it is made once and never freed.
    static const locale_t plain = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    // Uses the C locale's message, or strerror's when that locale could not be made.
    return QString::fromUtf8(plain ? strerror_l(error, plain) : std::strerror(error));
}

bool ChildProcess::groupRuns(pid_t group)
{
    // kill(-group, 0) failing with ESRCH means the group has no member at all. Any other answer
    // goes on to the /proc scan.
    if (group <= 0 || (::kill(-group, 0) != 0 && errno == ESRCH))
        return false;
    // Members that died but were not reaped (orphans under an init that does not reap)
    // still answer kill(); only the ones that run count.
    DIR* proc = ::opendir("/proc");
    // Without a readable /proc, the group is assumed to still run.
    if (!proc)
        return true;
    bool runs = false;
    while (const dirent* entry = ::readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (pid <= 0 || *end != '\0')
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        // The command in parentheses may itself contain ")" or spaces, so the last ")" is used.
        // The +2 skips that ")" and the following space.
        const qsizetype close = line.lastIndexOf(')');
        if (close < 0)
            continue;
        // After the command: state, parent, process group.
        const QList<QByteArray> fields = line.mid(close + 2).split(' ');
        if (fields.size() < 3 || fields[2].toLong() != group)
            continue;
        // Only members that are neither zombie (Z) nor dead (X) count as running.
        if (fields[0] != "Z" && fields[0] != "X") {
            runs = true;
            break;
        }
    }
    ::closedir(proc);
    return runs;
}

ChildProcess::Pass ChildProcess::pump(Clock::time_point until, bool heedToken)
{
    // A cancellation is reported before any I/O, so a cancelled token never starts another poll.
    if (heedToken && m_token.isCancelled())
        return Pass::Cancelled;
    const Clock::time_point now = Clock::now();
    if (now >= until)
        return Pass::TimedOut;

    pollfd fds[5];
    nfds_t count = 0;
    const auto watch = [&](int fd, short events) {
        if (fd >= 0)
            fds[count++] = pollfd { fd, events, 0 };
    };
    watch(m_out, POLLIN);
    watch(m_err, POLLIN);
    if (m_pendingOffset < m_pending.size())
        watch(m_in, POLLOUT);
    if (!m_reaped)
        watch(m_pidfd, POLLIN);
    // watched excludes the eventfd. A pass with only the eventfd left, and with the end of the
    // child already known, is Idle rather than a wait.
    const nfds_t watched = count;
    if (heedToken)
        watch(m_wakeup->fd, POLLIN);
    const bool polledExit = m_pidfd >= 0 || m_reaped;
    if (watched == 0 && polledExit)
        return Pass::Idle;

    int timeout = pollTimeout(now, until);
    // Without a pidfd the end of the child is looked for every tick.
    if (!polledExit)
        timeout = timeout < 0 ? int(groupTick.count()) : std::min(timeout, int(groupTick.count()));
    const int ready = ::poll(fds, count, timeout);
    // A failed poll, for example one interrupted by a signal, counts as progress, so the caller
    // simply loops.
    if (ready < 0)
        return Pass::Progress;
    for (nfds_t i = 0; i < count; ++i) {
        if (fds[i].revents == 0)
            continue;
        const int fd = fds[i].fd;
        if (fd == m_out)
            readOutput();
        else if (fd == m_err)
            readErrors();
        else if (fd == m_in)
            writeInput();
        else if (fd == m_pidfd)
            reap(false);
        else if (heedToken && m_wakeup && fd == m_wakeup->fd)
            return Pass::Cancelled;
    }
    // Without a pidfd, each pass tries a non-blocking reap.
    if (!polledExit)
        reap(false);
    // Reports a timeout only when nothing was ready and the deadline has really passed.
    if (ready == 0 && Clock::now() >= until)
        return Pass::TimedOut;
    return Pass::Progress;
}

void ChildProcess::readOutput()
{
    const qsizetype had = m_output.size();
    // The buffer is grown by a chunk, read into, and shrunk back to the bytes actually read. A
    // read of 0 means the end of the output, and errors other than EAGAIN and EINTR also close the
    // pipe.
    m_output.resize(had + readChunk);
    const ssize_t got = ::read(m_out, m_output.data() + had, readChunk);
    m_output.resize(had + std::max<ssize_t>(got, 0));
    if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR))
        closeFd(m_out);
}

void ChildProcess::readErrors()
{
    char chunk[readChunk];
    const ssize_t got = ::read(m_err, chunk, sizeof chunk);
    if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR)) {
        closeFd(m_err);
        return;
    }
    if (got < 0)
        return;
    m_errors.append(chunk, got);
    // Keeps only the last m_errorTail bytes. For example, with a tail of 4096 and 5000 bytes
    // collected, the first 904 are dropped.
    if (m_errors.size() > m_errorTail)
        m_errors.remove(0, m_errors.size() - m_errorTail);
}

void ChildProcess::writeInput()
{
    const ssize_t written
        = ::write(m_in, m_pending.constData() + m_pendingOffset, m_pending.size() - m_pendingOffset);
    if (written < 0) {
        if (errno == EAGAIN || errno == EINTR)
            return;
        // The child no longer reads (EPIPE): what it did not take is dropped.
        m_pending.clear();
        m_pendingOffset = 0;
        closeFd(m_in);
        return;
    }
    // A partial write only advances the offset. The rest is written when poll next reports the
    // pipe writable.
    m_pendingOffset += written;
    if (m_pendingOffset < m_pending.size())
        return;
    m_pending.clear();
    m_pendingOffset = 0;
    if (m_closeWhenDrained)
        closeFd(m_in);
}

void ChildProcess::reap(bool block)
{
    if (m_reaped || m_pid <= 0)
        return;
    int status = 0;
    pid_t done;
    // Retried on EINTR. Under WNOHANG, 0 means the child still runs, and the status stays unread.
    do
        done = ::waitpid(m_pid, &status, block ? 0 : WNOHANG);
    while (done < 0 && errno == EINTR);
    if (done != m_pid)
        return;
    m_reaped = true;
    m_status = decodeStatus(status);
    // Closing the pidfd once the leader is reaped keeps pump() from watching it again.
    closeFd(m_pidfd);
}

void ChildProcess::closeFd(int& fd)
{
    closeQuietly(fd);
    fd = -1;
}

void ChildProcess::killGroup()
{
    if (m_groupDone)
        return;
    // The flag is set before the kill, so the group is killed at most once, even when the kill
    // fails because the group has no members left.
    m_groupDone = true;
    if (::kill(-m_pid, SIGKILL) != 0)
        return;
    // SIGKILL is not instant: give the members a moment to be gone, so that nothing of the
    // group runs once the caller goes on.
    const Clock::time_point end = Clock::now() + std::chrono::seconds(1);
    // Waits up to one second in 2 ms steps for the members to be gone.
    while (groupRuns(m_pid) && Clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

} // namespace qh
