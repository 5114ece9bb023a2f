/*
 * Instantiates the compiled-once JSON codec for cards in this one translation unit.
 */
#include "Model/Card.h"
#include "Support/JsonCodecCompiledOnce.h"

namespace qh {

template struct JsonCodecCompiledOnce<Card>;

} // namespace qh
