#pragma once

#include "Support/CancellationToken.h"
#include "Support/Expected.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <sys/types.h>

namespace qh {

// The one way this program runs another. The child is started by its path (no shell, no
// search of PATH) with an explicit argument list and environment, in a session and
// process group of its own with default signals and an empty mask, and inherits no
// descriptor beyond its standard input, output and error. Everything it does is watched
// from one poll() over its pipes, a pidfd and an eventfd that the cancellation token
// wakes, so standard input is written while output is read and a child that answers
// before it has read everything never deadlocks with us.
//
// Stopping always addresses the whole group: SIGTERM, SIGKILL after a grace period, and
// the child reaped; nothing it started in its group is left running. One thread uses an
// object at a time; only the token crosses threads.
class ChildProcess {
public:
    using Clock = std::chrono::steady_clock;

    enum class Input {
        // The null device: the child reads end of input at once.
        Null,
        // `inputBytes`, then end of input.
        Bytes,
        // A pipe kept open for `send` until `closeInput`.
        Pipe,
    };

    struct Spec {
        QString program;
        QStringList arguments;
        // Further arguments, after `arguments`, passed as these exact bytes (file names need
        // not be UTF-8).
        QList<QByteArray> rawArguments;
        // The child's complete environment.
        QMap<QString, QString> environment;
        // The child's working folder; empty keeps ours.
        QString directory;
        Input input = Input::Null;
        QByteArray inputBytes;
        // Keep the last `errorTail` bytes of standard error; else it goes to the null device.
        bool keepErrors = false;
        qsizetype errorTail = 64 * 1024;
        // How long a group asked to stop (time-out, cancellation, too much output) gets
        // between SIGTERM and SIGKILL; zero kills it at once.
        std::chrono::milliseconds stopGrace = std::chrono::seconds(1);
        // How long what the child left in its group gets after the child's own exit
        // (SIGTERM at once), before SIGKILL.
        std::chrono::milliseconds exitGrace = std::chrono::seconds(1);
        // A cancelled `finish` sends SIGINT before SIGTERM, as an interrupt at a terminal.
        bool interruptFirst = false;
        // A cancelled `finish` goes on reading and delivering output while the group ends,
        // and reports the child's real exit status.
        bool readWhileStopping = false;
    };

    // How a run to the end came out.
    enum class End { Exited, TimedOut, Cancelled, OutputTooLarge };

    struct Result {
        End end = End::Exited;
        // The exit status, or 128 plus the signal that ended the child; -1 when it was stopped
        // (unless it was read while stopping).
        int exitStatus = -1;
        // Standard output, unless it went to a callback.
        QByteArray output;
        // The kept end of standard error.
        QByteArray errors;
    };

    using OutputSink = std::function<void(const QByteArray& chunk)>;

    // Starts the child. A failure (missing program or folder, no permission) gives the
    // system's description of the error and leaves nothing running.
    static Expected<std::unique_ptr<ChildProcess>, QString> start(
        const Spec& spec, const CancellationToken& token = CancellationToken::none());

    // Starts the child and waits for its end within `limit`, then stops what it left in its
    // group; output reading ends a grace period after the exit even when a descendant holds
    // the pipe. Output goes to `sink` as it arrives, or into the result; more than
    // `outputLimit` bytes stops the child. Time-out, cancellation and too much output stop
    // the group before the call returns.
    static Expected<Result, QString> run(const Spec& spec, Clock::duration limit,
        const CancellationToken& token = CancellationToken::none(), const OutputSink& sink = {},
        qsizetype outputLimit = 64 * 1024 * 1024);

    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return m_pid; }

    // Queues bytes for standard input (`Input::Pipe`); they are written while waiting.
    void send(const QByteArray& bytes);
    // Ends standard input once the queued bytes are written.
    void closeInput();
    // False once standard input is closed, or the child stopped reading it.
    bool inputOpen() const { return m_in >= 0; }

    enum class Wait {
        // New output arrived, or output ended.
        Output,
        TimedOut,
        Cancelled,
    };
    // Waits until standard output has new bytes or has ended, writing queued input and
    // keeping standard error meanwhile; the deadline and the token end the wait.
    Wait waitForOutput(Clock::time_point deadline);
    // Standard output read so far and not yet taken.
    QByteArray takeOutput();
    bool outputEnded() const { return m_out < 0; }

    // Waits for the end as `run` does.
    Result finish(
        Clock::time_point deadline, const OutputSink& sink = {}, qsizetype outputLimit = 64 * 1024 * 1024);

    // Stops the group: SIGTERM, SIGKILL once `grace` has passed (at once for zero), reaped.
    // Does nothing once the child is stopped or has ended and been dealt with.
    void stop() { stop(m_stopGrace); }
    void stop(std::chrono::milliseconds grace);

    // Whether any process of the group still runs (an unreaped dead one does not count).
    static bool groupRuns(pid_t group);

    // The system's text for an error number, in the program's own words (English)
    // whatever the locale: it goes into messages that are stored and that agents read.
    static QString systemText(int error);

private:
    struct Wakeup;
    ChildProcess() = default;

    enum class Pass { Progress, TimedOut, Cancelled, Idle };
    // One wait of the loop; without `heedToken` a cancellation does not end it.
    Pass pump(Clock::time_point until, bool heedToken = true);
    void readOutput();
    void readErrors();
    void writeInput();
    void reap(bool block);
    void closeFd(int& fd);
    // SIGKILL to the group, then a short wait for its members to be gone.
    void killGroup();

    pid_t m_pid = 0;
    bool m_reaped = false;
    bool m_groupDone = false;
    int m_status = -1;
    int m_pidfd = -1;
    int m_in = -1;
    int m_out = -1;
    int m_err = -1;
    QByteArray m_pending;
    qsizetype m_pendingOffset = 0;
    bool m_closeWhenDrained = false;
    QByteArray m_output;
    QByteArray m_errors;
    qsizetype m_errorTail = 0;
    std::chrono::milliseconds m_stopGrace { 0 };
    std::chrono::milliseconds m_exitGrace { 0 };
    bool m_interruptFirst = false;
    bool m_readWhileStopping = false;
    CancellationToken m_token;
    std::shared_ptr<Wakeup> m_wakeup;
    quint64 m_cancelCallback = 0;
};

} // namespace qh
