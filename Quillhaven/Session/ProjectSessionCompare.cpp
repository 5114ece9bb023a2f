#include "Session/ProjectSession.h"

#include "Context/StalenessCheck.h"
#include "Dealing/Prompts.h"
#include "Dealing/ResponseParser.h"
#include "Dealing/Schemas.h"
#include "Layout/CardLayout.h"
#include "Session/DealtCard.h"
#include "Support/Text.h"

namespace qh {

// Comparing alternatives against criteria, adopting one, and the deck's goal.

// MARK: Goal

void ProjectSession::startGoalBuild(const QString&, const QUuid&, const BuildGoal&)
{
    // The build side starts the goal's first run from the goal card here.
}

} // namespace qh
