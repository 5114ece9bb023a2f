/*
 * Holds the single instantiation of the AgentAsk JSON codec that other files link against.
 */
#include "Model/AgentAsk.h"
#include "Support/JsonCodecCompiledOnce.h"

namespace qh {

template struct JsonCodecCompiledOnce<AgentAsk>;

} // namespace qh
