#pragma once

#include "Session/BuildCommands.h"

namespace qh {

// A build side for tests that follow only some of its commands: every command does
// nothing and answers nothing until a test's fake overrides it. The program's build
// side has no such fallback, so it answers each command itself.
class QuietBuilds : public BuildCommands {
public:
    QList<RunningBuild> runningBuilds() const override { return {}; }
    void stopBuild(const QUuid&) override { }
    std::shared_ptr<const Snapshots> workspaceSnapshots() const override { return nullptr; }
    QPointer<BuildRequestJob> buildThis(ProjectSession&, const QUuid&) override { return {}; }
    void perform(ProjectSession&, const BuildAction&, const QUuid&) override { }
    bool canPerform(const ProjectSession&, const BuildAction&, const QUuid&) const override { return false; }
    QPointer<BuildRequestJob> buildNext(ProjectSession&, const QUuid&, const QUuid&) override { return {}; }
    void acceptBuild(ProjectSession&, const QUuid&) override { }
    void answerAgent(ProjectSession&, const QUuid&, const QString&) override { }
    QPointer<BuildRequestJob> submitBuild(
        ProjectSession&, const QString&, const std::optional<QUuid>&, int) override
    {
        return {};
    }
    QPointer<BuildRequestJob> submitBuildRoot(ProjectSession&, const QString&, int) override { return {}; }
    QPointer<BuildRequestJob> startGoalBuild(
        ProjectSession&, const QString&, const QUuid&, const BuildGoal&) override
    {
        return {};
    }
    SessionWays* ways() const override { return nullptr; }
    void openBuildSettings() override { }
    void chooseWorkspace(ProjectSession&, std::function<void()>) override { }

protected:
    ~QuietBuilds() = default;
};

} // namespace qh
