#pragma once

#include "BuildMode/BuildError.h"
#include "Support/ChildProcess.h"
#include "Support/Expected.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <sys/types.h>

namespace qh {

// One child of Build mode (an agent, a check, a dev server), run in a process group of
// its own so that every signal reaches whatever it started. Standard output arrives as
// whole lines, in order; standard error is kept as a bounded tail that comes with the
// exit report. The exit report comes once, after the group has ended and the output has
// been read, so no line ever follows it.
//
// One thread per child runs its poll loop; the callbacks arrive on it, never on the
// caller's thread. Releasing the object neither signals nor waits for the child.
class BuildProcess {
public:
    using LineHandler = std::function<void(const QString& line)>;
    // The exit code (128 plus the signal for a child ended by one) and the error tail.
    using ExitHandler = std::function<void(int code, const QString& errors)>;

    static constexpr qsizetype errorTailBytes = 16000;
    // A longer pending line keeps its first 64 MiB; the rest of it is dropped.
    static constexpr qsizetype lineLimit = 64 * 1024 * 1024;

    // What the constructor's environment is.
    enum class Environment {
        // The child's whole environment.
        Complete,
        // Extra entries over `environment()`, which is put together when the child is
        // spawned, so a `launch` leaves reading the login shell's PATH to its thread.
        ExtraEntries,
    };

    // `input` is written to standard input, then closed; without it standard input is the
    // null device.
    BuildProcess(QString executable, QStringList arguments, QString directory,
        QMap<QString, QString> environment, QByteArray input = {}, Environment kind = Environment::Complete);
    ~BuildProcess();
    BuildProcess(const BuildProcess&) = delete;
    BuildProcess& operator=(const BuildProcess&) = delete;

    // The exit code `launch` reports for a child that could not be started.
    static constexpr int notStarted = -1;

    // Spawns the child; a process is started once. On failure nothing runs and neither
    // callback is called. The caller waits for the spawn: not for the GUI thread.
    Expected<void, BuildError> start(LineHandler onLine, ExitHandler onExit);

    // Spawns the child on its own thread and returns at once. A failure to start comes as
    // the exit, with `notStarted` and the failure's message in place of the errors; nothing
    // runs then. A stop before the spawn means it never happens, reported as an
    // interrupted run.
    void launch(LineHandler onLine, ExitHandler onExit);

    // SIGINT and SIGTERM to the group, SIGKILL 4 seconds later if it still runs; returns at
    // once. Before the spawn, the signals follow as soon as it succeeds.
    void stop();

    // Ends the group within about 150 ms, blocking the caller; for quitting.
    void terminateNow();

    pid_t pid() const;
    bool wasStopped() const;

    // The environment every child of Build mode and of the agent programs receives: this
    // program's own, with PATH from the login shell, NO_COLOR and CI set to "1", TERM to
    // "dumb", no variable beginning with "QUILLHAVEN_", and then the extra entries, which
    // win over all of that.
    static QMap<QString, QString> environment(const QMap<QString, QString>& extra = {});

    // The splitter behind onLine: whole lines of valid UTF-8, empty ones left out; bytes
    // are scanned once as they come.
    class LineSplitter {
    public:
        explicit LineSplitter(LineHandler onLine)
            : m_onLine(std::move(onLine))
        {
        }
        void feed(const QByteArray& chunk);
        // The last line, without a line feed.
        void finish();

    private:
        void deliver(const QByteArray& line);
        LineHandler m_onLine;
        QByteArray m_pending;
        bool m_overlong = false;
    };

private:
    struct State;
    struct Spawned {
        std::shared_ptr<ChildProcess> child;
        std::optional<QString> failure;
    };
    ChildProcess::Spec spec() const;
    bool claimStart();
    static Spawned spawn(const std::shared_ptr<State>& state, ChildProcess::Spec spec, bool extraEnvironment);
    QString m_executable;
    QStringList m_arguments;
    QString m_directory;
    QMap<QString, QString> m_environment;
    QByteArray m_input;
    bool m_extraEnvironment = false;
    std::shared_ptr<State> m_state;
};

} // namespace qh
