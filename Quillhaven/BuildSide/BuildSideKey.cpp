/*
 * Hands its friend classes the session's build writes, presenting a Badge of this class.
 */
#include "BuildSide/BuildSideKey.h"

#include "Session/ProjectSession.h"

namespace qh {

BuildWrites& BuildSideKey::writes(ProjectSession& session)
{
    return session.buildWrites(Badge<BuildSideKey> {});
}

} // namespace qh
