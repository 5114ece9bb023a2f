#include "Session/RootBranch.h"

#include "Model/Project.h"

#include <algorithm>

namespace qh::RootBranch {

qint64 next(const Project& project, const QList<PendingSlot>& pending)
{
    const std::optional<Card> root = project.root();
    const std::optional<QUuid> rootID = root ? std::optional(root->id) : std::nullopt;
    std::optional<qint64> highest;
    const auto take = [&](qint64 branch) { highest = std::max(highest.value_or(branch), branch); };
    for (const Card& card : project.cards) {
        if (card.parentID == rootID)
            take(card.branch);
    }
    if (rootID) {
        for (const PendingSlot& slot : pending) {
            if (slot.parentID == *rootID)
                take(slot.branch);
        }
    }
    return highest ? *highest + 1 : 0;
}

} // namespace qh::RootBranch
