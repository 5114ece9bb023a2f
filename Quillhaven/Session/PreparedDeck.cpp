/*
 * Runs the opening tidy on a deck apart from its session, recording the shape that results and
 * whether any card moved.
 */
#include "Session/PreparedDeck.h"

#include "Layout/TidyLayout.h"
#include "Session/StaleRefresh.h"
#include "Session/TidyPass.h"

namespace qh {

PreparedDeck::PreparedDeck(Project deck)
    : project(std::move(deck))
{
}

PreparedDeck PreparedDeck::prepare(Project deck)
{
    PreparedDeck prepared(std::move(deck));
    const Project& loaded = prepared.project;
    for (const Card& card : loaded.cards) {
        // An early return leaves tidyShape empty, so the session runs its own tidy as it opens.
        if (card.isLanding())
            return prepared;
    }
    const std::optional<Card> root = loaded.root();
    if (!root || TidyLayout::isHandArranged(loaded, *root))
        return prepared;
    // No slot is pending before the session exists.
    TidyPass::Result tidied = TidyPass::run(loaded, {});
    if (tidied.changed) {
        StaleRefresh::refresh(tidied.project, loaded, false);
        prepared.project = std::move(tidied.project);
        prepared.tidyMoved = true;
    }
    // The shape is kept even when nothing moved, so the session can adopt the tidy instead of
    // redoing it.
    prepared.tidyShape = LayoutShape::of(prepared.project, {});
    return prepared;
}

} // namespace qh
