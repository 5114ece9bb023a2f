#pragma once

#include "App/TerminalLauncher.h"
#include "Model/AgentKind.h"
#include "Support/Expected.h"

#include <QString>

#include <functional>

class QObject;

namespace qh {

// Installing a coding-agent program, or signing in to it, happens in a terminal: a short
// script for the agent is written into a folder only this user can enter and run there
// with the login shell, whose PATH finds npm. When the script can't be written or no
// terminal opens, the script goes on the clipboard instead and the person is told so.
// The person then comes back and presses "Check again". Holds no state.
namespace AgentSetup {

enum class Step {
    Install,
    SignIn,
};

// The script's text: lines joined by line feeds, no line break after the last.
QString script(AgentKind agent, Step step);
// Its file name in the private folder: "install-claude.sh", "signin-codex.sh".
QString fileName(AgentKind agent, Step step);
// What the person reads when the script went to the clipboard instead of a terminal.
QString notice();

// Where the private folder may go: under the session's runtime folder, else under the
// cache folder.
struct Places {
    QString runtimeFolder; // $XDG_RUNTIME_DIR, possibly empty
    QString cacheFolder;
    static Places standard();
};

// The private folder (mode 0700, this user's own, not a link), made when missing; a
// sentence when it can't be had. Touches the disk: never on the GUI thread.
Expected<QString, QString> privateFolder(const Places& places);
// Writes the script whole (aside, then moved into place) and makes it runnable (mode
// 0755); its path, or a sentence. Never on the GUI thread.
Expected<QString, QString> writeScript(const QString& folder, const QString& name, const QString& text);

// Told, on the GUI thread, what the person should read.
using Told = std::function<void(const QString& notice)>;

// Writes the step's script and opens it in a terminal, on a worker. When either fails
// the clipboard holds exactly the script and `told` hears `notice()`, back on the GUI
// thread and only while `context` lives. Returns at once.
void run(AgentKind agent, Step step, QObject* context, Told told, Places places = Places::standard(),
    TerminalLauncher launcher = TerminalLauncher());

inline void install(AgentKind agent, QObject* context, Told told)
{
    run(agent, Step::Install, context, std::move(told));
}
inline void signIn(AgentKind agent, QObject* context, Told told)
{
    run(agent, Step::SignIn, context, std::move(told));
}

} // namespace AgentSetup
} // namespace qh
