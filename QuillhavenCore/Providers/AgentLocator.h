#pragma once

#include "Model/AgentKind.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

namespace qh {

// Finds the agent programs the person installed, through the PATH their login shell
// would use, and makes the environment every agent program is started with.
namespace AgentLocator {

// The folders searched after the login shell's own: "/usr/local/bin", "/usr/bin", "/bin"
// and "~/.local/bin".
QStringList fallbackFolders();

// The person's login shell: the password database's, else $SHELL, else /bin/sh.
QString loginShell();

// The login shell's PATH followed by the fallback folders (or the fallback folders alone
// when the shell fails, prints no PATH or runs past its limit), then the folders of this
// program's own PATH not among them. Worked out on the first
// call, which blocks for up to about 4 s (so never call it first on the main thread),
// and kept until `forgetLoginPath`; concurrent calls wait for the one computation.
QString loginPath();
// The latest `loginPath` worked out (kept while a new one is read after
// `forgetLoginPath`); nothing before the first, and never a wait.
std::optional<QString> knownLoginPath();
// Has the next `loginPath` read the login shell again: a program installed since, or a
// PATH changed in the shell's files, is seen.
void forgetLoginPath();

// The computation behind `loginPath`, with the shell and its limit given: `shell -lic`
// prints a marker and its PATH, in a session of its own with no input. At the limit its
// group is killed at once (an interactive shell ignores SIGTERM).
QString readLoginPath(const QString& shell, std::chrono::milliseconds limit = std::chrono::seconds(4));

// Whether the path names a regular file (not a folder) that this user may run.
bool isExecutableFile(const QString& path);

// The first regular executable file named after the agent's program in `extraDirs`, the
// parts of `searchPath` (only absolute ones), the usual install folders under the home
// folder and "/usr/local/bin"; nothing when there is none.
std::optional<QString> find(AgentKind kind, const QStringList& extraDirs, const QString& searchPath);
// The same through `loginPath`.
std::optional<QString> find(AgentKind kind, const QStringList& extraDirs = {});

// This program's environment for a child: PATH set to `searchPath`, NO_COLOR and CI to "1",
// TERM to "dumb", every variable beginning with "QUILLHAVEN_" removed (the program's own
// switches), then each extra entry set, replacing one of the same name.
QMap<QString, QString> childEnvironment(const QMap<QString, QString>& extra, const QString& searchPath);
// The same with `loginPath`.
QMap<QString, QString> childEnvironment(const QMap<QString, QString>& extra = {});

} // namespace AgentLocator
} // namespace qh
