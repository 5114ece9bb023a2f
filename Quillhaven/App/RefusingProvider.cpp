/*
 * Implements a provider that sends nothing: both completion and ping fail at once with the one
 * error it was built with.
 */
#include "App/RefusingProvider.h"

namespace qh {

RefusingProvider::RefusingProvider(AIError error)
    : m_error(std::move(error))
{
}

Expected<QString, AIError> RefusingProvider::complete(
    const AIRequest&, const PartialTextCallback&, const CancellationToken&) const
{
    return Unexpected(m_error);
}

Expected<void, AIError> RefusingProvider::ping(const CancellationToken&) const
{
    return Unexpected(m_error);
}

} // namespace qh
