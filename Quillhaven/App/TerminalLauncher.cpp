/*
 * Picks a terminal emulator and starts it detached on a script. open walks the candidates from
 * terminals(), resolves each program with locate against the stored search path, and builds its
 * argument list with arguments() and the shell from scriptShell(). It stops at the first candidate
 * whose Start callback reports success. Places and Start are injected, so a caller can supply its
 * own environment and starter; the default starter runs the program from the home folder.
 */
#include "App/TerminalLauncher.h"

#include "Providers/AgentLocator.h"
#include "Support/ThreadGuard.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace qh {

TerminalLauncher::Places TerminalLauncher::standard()
{
    // Read at each construction that uses the default argument; later changes to the environment
    // are not seen by that launcher.
    return { qEnvironmentVariable("TERMINAL"), qEnvironmentVariable("PATH"), AgentLocator::loginShell() };
}

TerminalLauncher::TerminalLauncher(Places places, Start start)
    : m_places(std::move(places))
    , m_start(std::move(start))
{
    // An empty Start means a real detached start with the home folder as working directory, so the
    // terminal does not end with this program.
    if (!m_start) {
        m_start = [](const QString& program, const QStringList& arguments) {
            return QProcess::startDetached(program, arguments, QDir::homePath());
        };
    }
}

QList<TerminalLauncher::Terminal> TerminalLauncher::terminals(const QString& terminalVariable)
{
    QList<Terminal> list;
    // $TERMINAL may carry options of its own ("foot --app-id x"); they are split as a
    // command line, without a shell. By convention its programs take the command after -e.
    const QStringList chosen = QProcess::splitCommand(terminalVariable);
    if (!chosen.isEmpty())
        list.append({ chosen.first(), chosen.mid(1) + QStringList { QStringLiteral("-e") } });
    list.append({ QStringLiteral("x-terminal-emulator"), { QStringLiteral("-e") } });
    // gnome-terminal takes the command after --, and xfce4-terminal after -x, unlike the others'
    // -e.
    list.append({ QStringLiteral("gnome-terminal"), { QStringLiteral("--") } });
    list.append({ QStringLiteral("konsole"), { QStringLiteral("-e") } });
    list.append({ QStringLiteral("xfce4-terminal"), { QStringLiteral("-x") } });
    list.append({ QStringLiteral("xterm"), { QStringLiteral("-e") } });
    return list;
}

QString TerminalLauncher::scriptShell(const QString& loginShell)
{
    static const QStringList posix { QStringLiteral("sh"), QStringLiteral("bash"), QStringLiteral("zsh"),
        QStringLiteral("dash"), QStringLiteral("ksh"), QStringLiteral("mksh"), QStringLiteral("ash"),
        QStringLiteral("yash") };
    // Only the file name is matched: /usr/bin/bash passes, while a relative "bash" or
    // /usr/bin/fish falls back to /bin/sh.
    if (QDir::isAbsolutePath(loginShell) && posix.contains(QFileInfo(loginShell).fileName()))
        return loginShell;
    return QStringLiteral("/bin/sh");
}

QStringList TerminalLauncher::arguments(
    const Terminal& terminal, const QString& loginShell, const QString& script)
{
    // konsole with shell /bin/bash and script S gives [-e, /bin/bash, -l, S]; -l makes it a login
    // shell, so the person's profile is read before the script runs.
    return terminal.lead + QStringList { loginShell, QStringLiteral("-l"), script };
}

std::optional<QString> TerminalLauncher::locate(const QString& program) const
{
    // Any slash makes it a path. Only an absolute, executable path is accepted, so a relative one
    // like ./term is refused rather than resolved against the working directory.
    if (program.contains(QLatin1Char('/'))) {
        if (QFileInfo(program).isAbsolute() && AgentLocator::isExecutableFile(program))
            return program;
        return std::nullopt;
    }
    for (const QString& folder : m_places.searchPath.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        // Relative entries such as "." are skipped; empty ones are already dropped by the split.
        if (!QDir::isAbsolutePath(folder))
            continue;
        const QString candidate = QDir(folder).filePath(program);
        if (AgentLocator::isExecutableFile(candidate))
            return candidate;
    }
    return std::nullopt;
}

std::optional<QString> TerminalLauncher::open(const QString& script) const
{
    // locate checks the disk for each candidate and m_start launches a process, hence the thread
    // check.
    ThreadGuard::offGuiThread("TerminalLauncher::open");
    const QString shell = scriptShell(m_places.loginShell);
    for (const Terminal& terminal : terminals(m_places.terminalVariable)) {
        const auto program = locate(terminal.program);
        // A program that is found but fails to start doesn't end the search; the next candidate is
        // tried.
        if (program && m_start(*program, arguments(terminal, shell, script)))
            return program;
    }
    return std::nullopt;
}

} // namespace qh
