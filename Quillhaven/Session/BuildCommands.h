#pragma once

#include "Model/BuildGoal.h"
#include "Session/BuildAction.h"
#include "Session/RunningBuild.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

namespace qh {

class BuildRequestJob;
class ProjectSession;
class SessionWays;
class Snapshots;

// The build side as the session, the command list and the views reach it: the runs and a
// stop, a card's build request, a build card's actions, its doors and the agents'
// questions, the starting thought as a build, a goal's first run, the folders' snapshots
// and the own copies and ways. The program's build controller implements it and is handed
// in at construction; where none is handed in there are no builds. Every command is the
// implementation's to answer, so one forgotten is a compile error. A build asked for
// hands back its request's job (none where nothing was asked for), which callers may
// follow or ignore. GUI thread only.
class BuildCommands {
public:
    // The queued and running builds, earliest started first.
    virtual QList<RunningBuild> runningBuilds() const = 0;
    // Stops the build shown on that card.
    virtual void stopBuild(const QUuid& cardID) = 0;
    // The store of the folders' snapshots; none until builds keep them.
    virtual std::shared_ptr<const Snapshots> workspaceSnapshots() const = 0;
    // "Build this": a run that builds what that card of the session's deck says.
    virtual QPointer<BuildRequestJob> buildThis(ProjectSession& session, const QUuid& cardID) = 0;
    // A build card's action, and whether it may run now.
    virtual void perform(ProjectSession& session, const BuildAction& action, const QUuid& cardID) = 0;
    virtual bool canPerform(
        const ProjectSession& session, const BuildAction& action, const QUuid& cardID) const = 0;
    // A door of a build card walked: a run that answers its question, or its answer shown.
    virtual QPointer<BuildRequestJob> buildNext(
        ProjectSession& session, const QUuid& doorID, const QUuid& cardID)
        = 0;
    // The person accepts the finished build on that card: the day is the session clock's,
    // kept without an undo step and saved at once.
    virtual void acceptBuild(ProjectSession& session, const QUuid& cardID) = 0;
    // The person's answer to the agent question that card carries.
    virtual void answerAgent(ProjectSession& session, const QUuid& askCardID, const QString& answer) = 0;
    // The person's instruction aimed at a card (`aim`, the card a build there continues
    // from), sent once or as `ways` runs side by side: on a deck with no starting card it
    // starts the deck (as `submitBuildRoot`); two or more ways try it side by side from the
    // card; on a build card it becomes the person's door there; else one run from the card.
    virtual QPointer<BuildRequestJob> submitBuild(
        ProjectSession& session, const QString& text, const std::optional<QUuid>& aim, int ways)
        = 0;
    // The starting thought of an empty deck as a build: its starting card and a first run,
    // or `ways` runs side by side (two or more).
    virtual QPointer<BuildRequestJob> submitBuildRoot(ProjectSession& session, const QString& text, int ways)
        = 0;
    // A run toward the goal, started from the goal's card.
    virtual QPointer<BuildRequestJob> startGoalBuild(
        ProjectSession& session, const QString& instruction, const QUuid& from, const BuildGoal& goal)
        = 0;
    // The own copies and side-by-side ways of the builds; none without them.
    virtual SessionWays* ways() const = 0;
    // The Build settings, opened for the person.
    virtual void openBuildSettings() = 0;
    // The folder panel of the deck's builds; `chosen` (may be empty) runs once a usable
    // folder is stored as the deck's.
    virtual void chooseWorkspace(ProjectSession& session, std::function<void()> chosen) = 0;

protected:
    ~BuildCommands() = default;
};

} // namespace qh
