/*
 * Holds the one instantiation of WaypointState's JSON codec that the header declares extern.
 */
#include "Model/WaypointState.h"
#include "Support/JsonCodecCompiledOnce.h"

namespace qh {

template struct JsonCodecCompiledOnce<WaypointState>;

} // namespace qh
