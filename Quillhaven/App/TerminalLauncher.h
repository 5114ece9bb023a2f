#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace qh {

// Opens a terminal window that runs a script with the person's login shell. Desktops
// name their terminal in different ways, so the launcher tries, in order, `$TERMINAL`,
// the Debian alternative `x-terminal-emulator`, then GNOME Terminal, Konsole, the Xfce
// terminal and xterm, each with the flag after which it takes the command to run, and
// uses the first one that starts. Every piece is a separate argument: nothing passes
// through a shell on the way.
class TerminalLauncher {
public:
    // A terminal program and the arguments that come before the command it runs.
    struct Terminal {
        QString program;
        QStringList lead;
        bool operator==(const Terminal&) const = default;
    };

    // Starts a detached program; true when it started.
    using Start = std::function<bool(const QString& program, const QStringList& arguments)>;

    // What the launcher reads of the computer; `standard` reads this process's own.
    struct Places {
        QString terminalVariable; // $TERMINAL, possibly empty
        QString searchPath; // where programs are looked for, ":"-separated
        QString loginShell;
    };
    static Places standard();

    explicit TerminalLauncher(Places places = standard(), Start start = {});

    // The terminals tried, in order.
    static QList<Terminal> terminals(const QString& terminalVariable);
    // The shell that runs a script: the login shell when it speaks the POSIX shell
    // language the scripts are written in (fish, say, doesn't), else /bin/sh.
    static QString scriptShell(const QString& loginShell);
    // The whole argument list handed to a terminal for a script.
    static QStringList arguments(const Terminal& terminal, const QString& loginShell, const QString& script);

    // Opens the first terminal that starts on the script; the program it started, or none
    // when no terminal could be started. Looks through the disk and starts a process:
    // never on the GUI thread.
    std::optional<QString> open(const QString& script) const;

private:
    // The executable a program name stands for on the search path; a path is taken as it is.
    std::optional<QString> locate(const QString& program) const;

    Places m_places;
    Start m_start;
};

} // namespace qh
