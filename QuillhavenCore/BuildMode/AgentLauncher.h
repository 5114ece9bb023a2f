#pragma once

#include "BuildMode/BuildCommand.h"
#include "BuildMode/BuildError.h"
#include "BuildMode/BuildProcess.h"
#include "Support/Expected.h"

#include <QString>

#include <memory>

namespace qh {

// Starts a run's agent program from its command line. The program uses child processes
// (ProcessAgentLauncher); tests and benchmarks give runs that end when they say.
class AgentLauncher {
public:
    // A started agent program.
    class Process {
    public:
        virtual ~Process() = default;
        // Interrupt, terminate, kill a few seconds later; returns at once.
        virtual void stop() = 0;
        // Ends the program at once, blocking briefly; for quitting.
        virtual void terminateNow() = 0;
    };

    virtual ~AgentLauncher() = default;

    // Starts the command in `folder`. Lines of standard output and then, once, the exit
    // come on a thread of the launcher's, never on the caller's stack; on failure
    // nothing runs and neither handler is called. A launcher may return before the
    // program is spawned (the GUI thread never waits on it): a failure found then comes
    // as the exit, with `BuildProcess::notStarted` and the failure's message.
    virtual Expected<std::shared_ptr<Process>, BuildError> launch(const BuildCommand& command,
        const QString& folder, BuildProcess::LineHandler onLine, BuildProcess::ExitHandler onExit)
        = 0;
};

} // namespace qh
