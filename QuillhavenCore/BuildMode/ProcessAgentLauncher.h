#pragma once

#include "BuildMode/AgentLauncher.h"

namespace qh {

// Starts agents as child processes in process groups of their own (BuildProcess), with
// Build mode's environment and the command's extra variables. The launch returns before
// the spawn, which runs on the child's own thread; a failure to start comes as the exit
// with `BuildProcess::notStarted`.
class ProcessAgentLauncher final : public AgentLauncher {
public:
    Expected<std::shared_ptr<Process>, BuildError> launch(const BuildCommand& command, const QString& folder,
        BuildProcess::LineHandler onLine, BuildProcess::ExitHandler onExit) override;
};

} // namespace qh
