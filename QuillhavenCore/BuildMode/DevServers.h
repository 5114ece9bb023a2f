#pragma once

#include "BuildMode/DevServerPlan.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>

#include <chrono>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace qh {

class BuildProcess;

// The dev servers of the build folders: at most one per folder, each a child process
// under a small shell wrapper that ends the server's whole process group when this
// program goes, however it goes (its parent's death signal, and a check once a second of
// whether the wrapper's parent is still this program: a parent process id can't be reused
// while the wrapper lives, unlike a plain process id). While a server starts, its address
// is probed with HEAD requests that never go through a proxy; when no answer comes in time
// probing gives up and says so with the server's last line, so nothing waits on it for
// ever. GUI thread only; the processes' reports come back to it queued.
class DevServers final : public QObject {
    Q_OBJECT

public:
    struct State {
        enum class Kind { Idle, Starting, Running, Failed };
        Kind kind = Kind::Idle;
        // Starting: the latest output line, or "Installing packages…"; failed: why.
        QString text;
        // Running: where the server answers.
        QUrl address;
        // Failed while the server still runs: it never answered where it was probed.
        bool unanswered = false;

        bool operator==(const State&) const = default;
    };

    // What to run: the plan's command line, or another for tests.
    struct Launch {
        QString command;
        bool installs = false;
        std::optional<int> port;
        QString script; // the package.json script's own text
        static Launch of(const DevServerPlan& plan)
        {
            return { plan.command(), plan.needsInstall, plan.port, plan.text };
        }
    };

    // Tests shorten the probing.
    struct Probing {
        std::chrono::milliseconds wait { 1000 }; // before each probe
        std::chrono::milliseconds timeout { 1000 }; // of each probe
        int limit = 120; // probes before giving up
    };

    explicit DevServers(QObject* parent = nullptr);
    DevServers(Probing probing, QObject* parent = nullptr);
    // Ends every server as `stopAll` does.
    ~DevServers() override;

    // The folder's key: its absolute path with "." and ".." resolved. Symbolic links are
    // not followed: that would read the disk on the GUI thread.
    static QString key(const QString& folder);

    State state(const QString& folder) const;
    bool isRunning(const QString& folder) const;
    // The command line last started in the folder; none before its first start.
    std::optional<QString> command(const QString& folder) const;
    // Whether the folder's server was started with this command and script before: until
    // then the person is shown what will run.
    bool startedBefore(const QString& folder, const DevServerPlan& plan) const;

    // Starts the folder's server, unless it has one. `expected` is the address the caller
    // shows once the server answers; without it the port the plan names is probed. A
    // server that gave up answering is stopped and started again once it has ended.
    void start(const QString& folder, const DevServerPlan& plan, const std::optional<QUrl>& expected);
    void start(const QString& folder, const Launch& launch, const std::optional<QUrl>& expected);
    // Interrupts and terminates the folder's server group, killing it 4 seconds later if
    // it still runs; the state is idle at once.
    void stop(const QString& folder);
    // At quit: tells every server's wrapper that the program is going, which ends its
    // group (TERM, then KILL 4 seconds later) on its own time. Returns at once.
    void stopAll();

    // The probes sent since this registry was made.
    int probesSent() const { return m_probesSent; }
    // The process id of the folder's wrapper, the leader of the server's process group;
    // 0 without one.
    qint64 groupOf(const QString& folder) const;

    // The wrapper script that runs `command` for the program of process id `app`.
    static QString watched(const QString& command, qint64 app);
    // The arguments of /bin/sh that start the wrapper under the parent's death signal.
    static QStringList wrapperArguments(const QString& command, qint64 app);

Q_SIGNALS:
    // A folder's state changed; `key` is its key.
    void stateChanged(const QString& key);

private:
    struct Server;

    void setState(const QString& key, const State& state);
    void heard(const QString& key, quint64 serial, const QString& line, const std::optional<QUrl>& address);
    void exited(const QString& key, quint64 serial, int code, const QString& errors);
    void knock(const QString& key, quint64 serial);
    void probe(const QString& key, quint64 serial);
    void giveUp(const QString& key);
    Server* serverOf(const QString& key, quint64 serial);

    Probing m_probing;
    QHash<QString, State> m_states;
    QHash<QString, QString> m_commands;
    QHash<QString, QSet<QString>> m_started; // command and script, per folder
    QHash<QString, std::shared_ptr<Server>> m_servers;
    quint64 m_serial = 0;
    int m_probesSent = 0;
    std::unique_ptr<QNetworkAccessManager> m_network;
};

} // namespace qh
