#include "Session/StaleRefresh.h"

#include "Context/CardRevision.h"
#include "Context/StalenessCheck.h"

namespace qh::StaleRefresh {

namespace {

bool meaningDiffers(const Card& a, const Card& b)
{
    return !(a == b) && CardRevision::of(a) != CardRevision::of(b);
}

} // namespace

bool needsRecompute(const Project& next, const Project& previous)
{
    if (next.cards.contents() != previous.cards.contents()) {
        for (const Card& card : next.cards) {
            const Card* before = previous.cards.find(card.id);
            if (before == &card)
                continue; // shared by both decks
            if (!before || meaningDiffers(card, *before))
                return true;
        }
        for (auto it = previous.cards.begin(); it != previous.cards.end(); ++it) {
            if (!next.cards.contains(it.key()))
                return true;
        }
    }
    return next.constraints != previous.constraints || next.links != previous.links
        || next.goal != previous.goal;
}

void refresh(Project& next, const Project& previous, bool force)
{
    if (!force && !needsRecompute(next, previous))
        return;
    const Project snapshot = next;
    std::optional<StalenessCheck> check; // indexes the deck, so only once a receipt needs it
    for (const Card& card : snapshot.cards) {
        if (!StalenessCheck::receiptOf(card))
            continue;
        if (!check)
            check.emplace(snapshot);
        const QList<QUuid> stale = check->of(card);
        std::optional<QList<QUuid>> marks;
        if (!stale.isEmpty())
            marks = stale;
        if (marks != card.staleDependencies)
            next.cards.update(card.id, [&](Card& changed) { changed.staleDependencies = std::move(marks); });
    }
}

} // namespace qh::StaleRefresh
