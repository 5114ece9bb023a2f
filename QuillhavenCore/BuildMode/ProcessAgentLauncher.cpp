#include "BuildMode/ProcessAgentLauncher.h"

namespace qh {

namespace {

class ChildAgent final : public AgentLauncher::Process {
public:
    ChildAgent(const BuildCommand& command, const QString& folder)
        : m_process(command.executable, command.arguments, folder, command.environment, command.input,
            BuildProcess::Environment::ExtraEntries)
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
    // The spawn and the environment wait on the system: they happen on the child's own
    // thread, and a failure comes as the exit.
    auto child = std::make_shared<ChildAgent>(command, folder);
    child->process().launch(std::move(onLine), std::move(onExit));
    return std::shared_ptr<AgentLauncher::Process>(std::move(child));
}

} // namespace qh
