#include "Session/RootBranch.h"

#include "Model/Project.h"

#include <algorithm>

namespace qh::RootBranch {

qint64 next(const Project& project, const QList<PendingSlot>& pending)
{
    const std::optional<Card> root = project.root();
    // Without a starting card, the cards without a parent count. (A null id, not an
    // empty optional: GCC's optimiser warns falsely about optional ids compared here.)
    const QUuid rootID = root ? root->id : QUuid();
    std::optional<qint64> highest;
    const auto take = [&](qint64 branch) { highest = std::max(highest.value_or(branch), branch); };
    for (const Card& card : project.cards) {
        if (card.parentID.value_or(QUuid()) == rootID)
            take(card.branch);
    }
    if (root) {
        for (const PendingSlot& slot : pending) {
            if (slot.parentID == rootID)
                take(slot.branch);
        }
    }
    return highest ? *highest + 1 : 0;
}

} // namespace qh::RootBranch
