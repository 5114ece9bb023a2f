/*
 * Gives the refusal text: a fixed sentence for a stale proposal, or else the stored sentence of an
 * invalid one.
 */
#include "AgentTools/CanvasOperationError.h"

namespace qh {

QString CanvasOperationError::description() const
{
    if (kind == Kind::Stale)
        return QStringLiteral(
            "The cards or their applicable rules changed after this proposal. Review a fresh "
            "proposal before applying it.");
    return sentence;
}

} // namespace qh
