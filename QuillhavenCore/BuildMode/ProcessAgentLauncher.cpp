#include "BuildMode/ProcessAgentLauncher.h"

namespace qh {

namespace {

class ChildAgent final : public AgentLauncher::Process {
public:
    ChildAgent(const BuildCommand& command, const QString& folder)
        : m_process(command.executable, command.arguments, folder,
            BuildProcess::environment(command.environment), command.input)
    {
    }
    void stop() override { m_process.stop(); }
    void terminateNow() override { m_process.terminateNow(); }
    BuildProcess& process() { return m_process; }

private:
    BuildProcess m_process;
};

} // namespace

Expected<std::shared_ptr<AgentLauncher::Process>, BuildError> ProcessAgentLauncher::launch(
    const BuildCommand& command, const QString& folder, BuildProcess::LineHandler onLine,
    BuildProcess::ExitHandler onExit)
{
    auto child = std::make_shared<ChildAgent>(command, folder);
    if (const Expected<void, BuildError> started
        = child->process().start(std::move(onLine), std::move(onExit));
        !started)
        return Unexpected(started.error());
    return std::shared_ptr<AgentLauncher::Process>(std::move(child));
}

} // namespace qh
