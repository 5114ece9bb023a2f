#include "BuildMode/DevServers.h"

#include "BuildMode/BuildProcess.h"
#include "Support/TaskMailbox.h"
#include "Support/Text.h"

#include <QCoreApplication>
#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTimer>

#include <csignal>

namespace qh {

struct DevServers::Server {
    quint64 serial = 0;
    std::unique_ptr<BuildProcess> process;
    bool stopping = false;
    QUrl probeAt;
    int probes = 0;
    QString lastLine;
    // Started again once this one has ended.
    struct Restart {
        QString folder;
        Launch launch;
        std::optional<QUrl> expected;
    };
    std::optional<Restart> restart;
};

namespace {

// The wrapper runs under `setpriv --pdeathsig HUP` where the system has it, so that the
// end of the thread that spawned it (it follows the child to its end) tells it at once;
// the wrapper's own check of its parent covers systems without it.
const char* const underDeathSignal = "if command -v setpriv >/dev/null 2>&1; then\n"
                                     "  exec setpriv --pdeathsig HUP /bin/sh -c \"$1\"\n"
                                     "fi\n"
                                     "exec /bin/sh -c \"$1\"";

// What a server prints while it starts, as one short line.
QString progressText(const QString& line)
{
    static const QRegularExpression escapes = Text::pattern("\\x{1B}\\[[0-9;]*[A-Za-z]");
    QString plain = line;
    plain.remove(escapes);
    return Text::clip(Text::collapse(plain), 14);
}

// The last two non-empty lines of the error output, or the exit code.
QString failureText(int code, const QString& errors)
{
    QStringList lines;
    for (const QString& line : errors.split(QLatin1Char('\n'))) {
        QString trimmed = line;
        while (!trimmed.isEmpty() && (trimmed.front() == u' ' || trimmed.front() == u'\t'))
            trimmed.remove(0, 1);
        while (!trimmed.isEmpty()
            && (trimmed.back() == u' ' || trimmed.back() == u'\t' || trimmed.back() == u'\r'))
            trimmed.chop(1);
        if (!trimmed.isEmpty())
            lines.append(trimmed);
    }
    const QString last = lines.mid(std::max<qsizetype>(0, lines.size() - 2)).join(QLatin1Char(' '));
    if (!last.isEmpty())
        return Text::clip(last, 30);
    return QStringLiteral("It exited with code %1.").arg(code);
}

QString hostAndPort(const QUrl& url)
{
    return url.port() < 0 ? url.host() : url.host() + QLatin1Char(':') + QString::number(url.port());
}

} // namespace

DevServers::DevServers(QObject* parent)
    : DevServers(Probing {}, parent)
{
}

DevServers::DevServers(Probing probing, QObject* parent)
    : QObject(parent)
    , m_probing(probing)
{
}

DevServers::~DevServers()
{
    stopAll();
}

QString DevServers::key(const QString& folder)
{
    return QDir::cleanPath(QDir::isAbsolutePath(folder) ? folder : QDir::current().absoluteFilePath(folder));
}

DevServers::State DevServers::state(const QString& folder) const
{
    return m_states.value(key(folder));
}

bool DevServers::isRunning(const QString& folder) const
{
    return state(folder).kind == State::Kind::Running;
}

std::optional<QString> DevServers::command(const QString& folder) const
{
    const auto found = m_commands.constFind(key(folder));
    if (found == m_commands.constEnd())
        return std::nullopt;
    return *found;
}

bool DevServers::startedBefore(const QString& folder, const DevServerPlan& plan) const
{
    return m_started.value(key(folder)).contains(plan.command() + QLatin1Char('\n') + plan.text);
}

qint64 DevServers::groupOf(const QString& folder) const
{
    const auto found = m_servers.constFind(key(folder));
    return found == m_servers.constEnd() ? 0 : (*found)->process->pid();
}

void DevServers::setState(const QString& key, const State& state)
{
    if (m_states.value(key) == state)
        return;
    m_states.insert(key, state);
    Q_EMIT stateChanged(key);
}

DevServers::Server* DevServers::serverOf(const QString& key, quint64 serial)
{
    const auto found = m_servers.constFind(key);
    if (found == m_servers.constEnd() || (*found)->serial != serial)
        return nullptr;
    return found->get();
}

void DevServers::start(const QString& folder, const DevServerPlan& plan, const std::optional<QUrl>& expected)
{
    start(folder, Launch::of(plan), expected);
}

void DevServers::start(const QString& folder, const Launch& launch, const std::optional<QUrl>& expected)
{
    const QString k = key(folder);
    if (const auto found = m_servers.constFind(k); found != m_servers.constEnd()) {
        Server& server = **found;
        // One that never answered is asked again: it ends, and a new one starts.
        if (m_states.value(k).unanswered && !server.stopping) {
            server.stopping = true;
            server.restart = Server::Restart { folder, launch, expected };
            server.process->stop();
            setState(k, State { State::Kind::Starting, {}, {}, false });
        }
        return;
    }

    setState(k,
        State { State::Kind::Starting, launch.installs ? QStringLiteral("Installing packages…") : QString(),
            {}, false });
    m_commands.insert(k, launch.command);
    m_started[k].insert(launch.command + QLatin1Char('\n') + launch.script);

    const QMap<QString, QString> extra {
        { QStringLiteral("CI"), QString() },
        { QStringLiteral("BROWSER"), QStringLiteral("none") },
        { QStringLiteral("FORCE_COLOR"), QStringLiteral("0") },
        { QStringLiteral("PYTHONUNBUFFERED"), QStringLiteral("1") },
    };
    const QStringList arguments = wrapperArguments(launch.command, QCoreApplication::applicationPid());

    auto server = std::make_shared<Server>();
    server->serial = ++m_serial;
    server->process = std::make_unique<BuildProcess>(QStringLiteral("/bin/sh"), arguments, folder, extra,
        QByteArray(), BuildProcess::Environment::ExtraEntries);
    if (expected)
        server->probeAt = *expected;
    else if (launch.port)
        server->probeAt = QUrl(QStringLiteral("http://localhost:%1/").arg(*launch.port));
    m_servers.insert(k, server);

    // The reports come on the process's own thread; the registry is reached on ours,
    // while it lives.
    auto box = std::make_shared<const TaskMailbox>(this);
    const quint64 serial = server->serial;
    server->process->launch(
        [this, box, k, serial](const QString& line) {
            box->post([this, k, serial, text = progressText(line), address = DevServerPlan::address(line)] {
                heard(k, serial, text, address);
            });
        },
        [this, box, k, serial](int code, const QString& errors) {
            box->post([this, k, serial, code, errors] { exited(k, serial, code, errors); });
        });
    if (server->probeAt.isValid())
        knock(k, serial);
}

void DevServers::heard(
    const QString& key, quint64 serial, const QString& line, const std::optional<QUrl>& address)
{
    Server* server = serverOf(key, serial);
    if (!server || server->stopping)
        return;
    const State now = m_states.value(key);
    if (!address) {
        if (line.isEmpty())
            return;
        server->lastLine = line;
        if (now.kind == State::Kind::Starting)
            setState(key, State { State::Kind::Starting, line, {}, false });
        return;
    }
    if (now.kind != State::Kind::Running)
        setState(key, State { State::Kind::Running, {}, *address, false });
}

void DevServers::exited(const QString& key, quint64 serial, int code, const QString& errors)
{
    if (!serverOf(key, serial))
        return;
    const std::shared_ptr<Server> server = m_servers.take(key);
    if (server->restart) {
        const Server::Restart again = *server->restart;
        start(again.folder, again.launch, again.expected);
        return;
    }
    if (server->stopping) {
        setState(key, State {});
        return;
    }
    // A failure to start comes with its own sentence.
    const QString text = code == BuildProcess::notStarted ? errors : failureText(code, errors);
    setState(key, State { State::Kind::Failed, text, {}, false });
}

void DevServers::knock(const QString& key, quint64 serial)
{
    QTimer::singleShot(m_probing.wait, this, [this, key, serial] { probe(key, serial); });
}

void DevServers::probe(const QString& key, quint64 serial)
{
    Server* server = serverOf(key, serial);
    if (!server || server->stopping || m_states.value(key).kind != State::Kind::Starting)
        return;
    // Nothing can answer before the server's process exists (its spawn may first read the
    // login shell's PATH): the tries are counted from then on.
    if (server->process->pid() <= 0) {
        knock(key, serial);
        return;
    }
    if (!m_network) {
        m_network = std::make_unique<QNetworkAccessManager>();
        // A local server is asked directly, never through the desktop's proxy.
        m_network->setProxy(QNetworkProxy::NoProxy);
    }
    QNetworkRequest request(server->probeAt);
    request.setTransferTimeout(static_cast<int>(m_probing.timeout.count()));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    ++m_probesSent;
    ++server->probes;
    QNetworkReply* reply = m_network->head(request);
    connect(reply, &QNetworkReply::finished, this, [this, reply, key, serial] {
        reply->deleteLater();
        Server* server = serverOf(key, serial);
        if (!server || server->stopping)
            return;
        // Any answer at all, whatever its status, means the server listens.
        if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) {
            if (m_states.value(key).kind == State::Kind::Starting)
                setState(key, State { State::Kind::Running, {}, server->probeAt, false });
            return;
        }
        if (server->probes >= m_probing.limit) {
            giveUp(key);
            return;
        }
        knock(key, serial);
    });
}

void DevServers::giveUp(const QString& key)
{
    const Server& server = *m_servers.value(key);
    if (m_states.value(key).kind != State::Kind::Starting)
        return;
    QString text = QStringLiteral("It didn't answer at %1 after %2 tries.")
                       .arg(hostAndPort(server.probeAt))
                       .arg(server.probes);
    if (!server.lastLine.isEmpty())
        text += QStringLiteral(" Its last line: ") + server.lastLine;
    setState(key, State { State::Kind::Failed, text, {}, true });
}

void DevServers::stop(const QString& folder)
{
    const QString k = key(folder);
    if (const auto found = m_servers.constFind(k); found != m_servers.constEnd()) {
        Server& server = **found;
        server.restart.reset();
        if (!server.stopping) {
            server.stopping = true;
            server.process->stop();
        }
    }
    setState(k, State {});
}

void DevServers::stopAll()
{
    for (const std::shared_ptr<Server>& server : std::as_const(m_servers)) {
        server->restart.reset();
        server->stopping = true;
        const pid_t group = server->process->pid();
        // The wrapper ends its group on its own time, as when this program has gone.
        if (group > 0)
            ::kill(-group, SIGHUP);
        else
            server->process->stop();
    }
}

QStringList DevServers::wrapperArguments(const QString& command, qint64 app)
{
    return { QStringLiteral("-c"), QString::fromLatin1(underDeathSignal),
        QStringLiteral("quillhaven-dev-server"), watched(command, app) };
}

QString DevServers::watched(const QString& command, qint64 app)
{
    // Any end of the wrapper terminates its group. An interrupt or a termination is passed
    // on to the group, and the wrapper stays until its command has ended, so a stop's kill
    // still finds the group's leader. A hang-up says the program is going: the group is
    // terminated, and killed 4 seconds later. The watcher reads the wrapper's
    // parent from /proc: once the program has gone, the wrapper has another parent. It
    // says nothing on standard error, where the server's last words are read, and ends
    // quietly once the wrapper has gone.
    return QStringLiteral(
               "trap 'trap \"\" TERM; kill 0 2>/dev/null' EXIT\n"
               "trap 'trap \"\" INT TERM; kill 0 2>/dev/null; wait $child; exit 143' INT TERM\n"
               "trap 'trap \"\" HUP INT TERM; kill 0 2>/dev/null; sleep 4; kill -KILL 0 2>/dev/null' "
               "HUP\n"
               "( ")
        + command
        + QStringLiteral("\n) &\n"
                         "child=$!\n"
                         "(\n"
                         "  while sleep 1; do\n"
                         "    read -r _ _ _ parent _ </proc/$$/stat || exit 0\n"
                         "    [ \"$parent\" = %1 ] || { kill -HUP $$; exit 0; }\n"
                         "  done\n"
                         ") 2>/dev/null &\n"
                         "wait $child")
              .arg(app);
}

} // namespace qh
