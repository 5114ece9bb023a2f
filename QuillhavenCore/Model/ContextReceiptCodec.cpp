/*
 * Instantiates the compiled-once JSON codec for context receipts here, matching the header's
 * extern declaration.
 */
#include "Model/ContextReceipt.h"
#include "Support/JsonCodecCompiledOnce.h"

namespace qh {

template struct JsonCodecCompiledOnce<ContextReceipt>;

} // namespace qh
