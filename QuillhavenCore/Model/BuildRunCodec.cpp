/*
 * Instantiates the compiled-once JSON codec for BuildRun in this translation unit.
 */
#include "Model/BuildRun.h"
#include "Support/JsonCodecCompiledOnce.h"

namespace qh {

template struct JsonCodecCompiledOnce<BuildRun>;

} // namespace qh
