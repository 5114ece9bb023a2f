#include "Session/StaleRefresh.h"

#include "Context/CardRevision.h"
#include "Context/StalenessCheck.h"

namespace qh::StaleRefresh {

namespace {

bool meaningDiffers(const Card& a, const Card& b)
{
    return !(a == b) && CardRevision::of(a) != CardRevision::of(b);
}

// The cards of the decks last refreshed on this thread that carry a receipt, most
// recent first. The next change of a deck is nearly always a copy of it with a few cards
// changed, so each list follows those cards instead of walking the whole deck again; a
// few decks are remembered, since the open deck's changes and those of other decks (the
// build side writes stored ones) may come in turn.
struct ReceiptCards {
    UuidMap<Card> cards; // as last seen
    QSet<QUuid> ids;
};

constexpr qsizetype rememberedDecks = 4;

QList<ReceiptCards>& knownDecks()
{
    thread_local QList<ReceiptCards> known;
    return known;
}

// The receipt cards of `cards`, as the first of the known decks.
const QSet<QUuid>& receiptCardsOf(const UuidMap<Card>& cards)
{
    QList<ReceiptCards>& known = knownDecks();
    for (qsizetype i = 0; i < known.size(); ++i) {
        const std::optional<QSet<QUuid>> changed = cards.keysChangedFrom(known[i].cards);
        if (!changed)
            continue;
        known.move(i, 0);
        ReceiptCards& entry = known.first();
        for (const QUuid& id : *changed) {
            const Card* card = cards.find(id);
            if (card && StalenessCheck::receiptOf(*card))
                entry.ids.insert(id);
            else
                entry.ids.remove(id);
        }
        entry.cards = cards;
        return entry.ids;
    }
    ReceiptCards fresh;
    for (const Card& card : cards) {
        if (StalenessCheck::receiptOf(card))
            fresh.ids.insert(card.id);
    }
    fresh.cards = cards;
    known.prepend(std::move(fresh));
    if (known.size() > rememberedDecks)
        known.removeLast();
    return known.first().ids;
}

} // namespace

bool needsRecompute(const Project& next, const Project& previous)
{
    if (next.constraints != previous.constraints || next.links != previous.links
        || next.goal != previous.goal)
        return true;
    if (next.cards.contents() == previous.cards.contents())
        return false;
    if (const std::optional<QSet<QUuid>> changed = next.cards.keysChangedFrom(previous.cards)) {
        // One deck is the other with a few cards changed: only those can differ.
        for (const QUuid& id : *changed) {
            const Card* now = next.cards.find(id);
            const Card* before = previous.cards.find(id);
            if (now != before && (!now || !before || meaningDiffers(*now, *before)))
                return true;
        }
        return false;
    }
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
    return false;
}

void refresh(Project& next, const Project& previous, bool force)
{
    const QSet<QUuid> withReceipts = receiptCardsOf(next.cards);
    if (withReceipts.isEmpty() || (!force && !needsRecompute(next, previous)))
        return;
    // The check reads the deck itself, not a copy: the deck still knows which cards
    // changed since the one before, so the check's index follows those cards alone.
    QList<std::pair<QUuid, std::optional<QList<QUuid>>>> changes;
    {
        StalenessCheck check(next);
        for (const QUuid& id : withReceipts) {
            const Card& card = *next.cards.find(id);
            const QList<QUuid> stale = check.of(card);
            std::optional<QList<QUuid>> marks;
            if (!stale.isEmpty())
                marks = stale;
            if (marks != card.staleDependencies)
                changes.append({ card.id, std::move(marks) });
        }
    }
    for (auto& change : changes)
        next.cards.update(
            change.first, [&](Card& changed) { changed.staleDependencies = std::move(change.second); });
    // New marks change no receipt; the deck as it leaves is the one the next change copies.
    knownDecks().first().cards = next.cards;
}

} // namespace qh::StaleRefresh
