/*
 * Holds the one explicit instantiation of the Project JSON codec.
 */
#include "Model/Project.h"
#include "Support/JsonCodecCompiledOnce.h"

namespace qh {

template struct JsonCodecCompiledOnce<Project>;

} // namespace qh
