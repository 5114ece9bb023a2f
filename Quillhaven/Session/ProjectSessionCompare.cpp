// ProjectSession's members for the goal's run, handed to the build side.
#include "Session/ProjectSession.h"

#include "Dealing/Prompts.h"
#include "Dealing/ResponseParser.h"
#include "Dealing/Schemas.h"
#include "Layout/CardLayout.h"
#include "Session/BuildCommands.h"
#include "Session/DealtCard.h"
#include "Session/SessionHost.h"
#include "Support/Text.h"

namespace qh {

// Comparing alternatives against criteria, adopting one, and the deck's goal.

// MARK: Goal

void ProjectSession::startGoalBuild(const QString& instruction, const QUuid& from, const BuildGoal& goal)
{
    if (m_builds)
        m_builds->startGoalBuild(*this, instruction, from, goal);
}

} // namespace qh
