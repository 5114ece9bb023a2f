#include "Session/StaleRefresh.h"

#include "Context/CardRevision.h"
#include "Context/StalenessCheck.h"

namespace qh::StaleRefresh {

namespace {

bool meaningDiffers(const Card& a, const Card& b)
{
    return !(a == b) && CardRevision::of(a) != CardRevision::of(b);
}

bool sameReceipt(const Card& a, const Card& b)
{
    const ContextReceipt* ra = StalenessCheck::receiptOf(a);
    const ContextReceipt* rb = StalenessCheck::receiptOf(b);
    return ra == rb || (ra && rb && *ra == *rb);
}

// Whether every mark reads the same of `a` as of `b`: a mark reads a card's meaning, the
// labels of its doors (a route names the door it took, not where the door led), the
// card's own receipt and marks, and its place among the policy cards. A door walked since
// changes none of these.
bool marksReadAlike(const Card& a, const Card& b)
{
    if (&a == &b || a == b)
        return true;
    if (a.serial != b.serial || a.staleDependencies != b.staleDependencies || a.doors.size() != b.doors.size()
        || !sameReceipt(a, b))
        return false;
    for (qsizetype i = 0; i < a.doors.size(); ++i) {
        if (a.doors[i].id != b.doors[i].id || a.doors[i].label != b.doors[i].label)
            return false;
    }
    return CardRevision::of(a) == CardRevision::of(b);
}

// What the marks of a deck were last worked out on, and which cards each receipt card's
// marks read there, so that a later change works out again only the marks of the receipt
// cards it touched. Everything else a mark reads (the ground-rules text, the links, the
// goal, the policy cards and the root) sends every mark back to be worked out when it
// changes.
struct MarkReads {
    UuidMap<Card> cards; // as the marks left them
    QString constraints;
    QList<Link> links;
    std::optional<HarnessGoal> goal;
    QHash<QUuid, QSet<QUuid>> reads; // receipt card -> the cards its marks read
    QHash<QUuid, QSet<QUuid>> readers; // card -> the receipt cards whose marks read it

    void forget(const QUuid& receiptCard)
    {
        const auto found = reads.constFind(receiptCard);
        if (found == reads.constEnd())
            return;
        for (const QUuid& read : found.value()) {
            const auto them = readers.find(read);
            if (them == readers.end())
                continue;
            them->remove(receiptCard);
            if (them->isEmpty())
                readers.erase(them);
        }
        reads.erase(found);
    }

    void remember(const QUuid& receiptCard, QSet<QUuid> read)
    {
        for (const QUuid& id : std::as_const(read))
            readers[id].insert(receiptCard);
        reads.insert(receiptCard, std::move(read));
    }
};

// The cards of the decks last refreshed on this thread that carry a receipt, most
// recent first. The next change of a deck is nearly always a copy of it with a few cards
// changed, so each list follows those cards instead of walking the whole deck again; a
// few decks are remembered, since the open deck's changes and those of other decks (the
// build side writes stored ones) may come in turn.
struct ReceiptCards {
    UuidMap<Card> cards; // as last seen
    QSet<QUuid> ids;
    // The marks' reads as last worked out on this line of decks, if they were, and the
    // cards changed since then (changes that needed no marks worked out add up here).
    std::optional<MarkReads> marks;
    QSet<QUuid> changedSinceMarks;
};

constexpr qsizetype rememberedDecks = 4;

QList<ReceiptCards>& knownDecks()
{
    thread_local QList<ReceiptCards> known;
    return known;
}

// The receipt cards of `cards`, as the first of the known decks.
ReceiptCards& receiptCardsOf(const UuidMap<Card>& cards)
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
        if (entry.marks) {
            entry.changedSinceMarks.unite(*changed);
            // Past half the deck, working out every mark again costs less than following.
            if (entry.changedSinceMarks.size() * 2 > cards.size() + 16) {
                entry.marks.reset();
                entry.changedSinceMarks.clear();
            }
        }
        return entry;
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
    return known.first();
}

bool bindsEveryStep(const Card& card)
{
    return DeckIndex::isPolicyCard(card) || card.origin == CardOrigin::Root;
}

// The receipt cards whose marks a change to `next` can have changed: those that changed
// themselves and those whose marks read a card that changed. Nothing when every card's
// marks must be worked out again: the reads were never worked out on this line of decks,
// or something every mark reads changed.
std::optional<QSet<QUuid>> receiptCardsTouched(const ReceiptCards& known, const Project& next)
{
    if (!known.marks)
        return std::nullopt;
    const MarkReads& marks = *known.marks;
    if (next.constraints != marks.constraints || next.links != marks.links || next.goal != marks.goal)
        return std::nullopt;
    QSet<QUuid> touched;
    for (const QUuid& id : known.changedSinceMarks) {
        const Card* before = marks.cards.find(id);
        const Card* now = next.cards.find(id);
        if (before && now && marksReadAlike(*before, *now))
            continue;
        if ((before && bindsEveryStep(*before)) || (now && bindsEveryStep(*now)))
            return std::nullopt;
        if (known.ids.contains(id) || marks.reads.contains(id))
            touched.insert(id);
        const auto readers = marks.readers.constFind(id);
        if (readers != marks.readers.constEnd())
            touched.unite(readers.value());
    }
    return touched;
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

qsizetype refresh(Project& next, const Project& previous, bool force)
{
    ReceiptCards& known = receiptCardsOf(next.cards);
    if (known.ids.isEmpty() || (!force && !needsRecompute(next, previous)))
        return 0;
    const std::optional<QSet<QUuid>> touched = force ? std::nullopt : receiptCardsTouched(known, next);
    MarkReads marks;
    if (touched)
        marks = std::move(*known.marks);
    QList<std::pair<QUuid, std::optional<QList<QUuid>>>> changes;
    qsizetype worked = 0;
    if (!touched || !touched->isEmpty()) {
        // The check reads the deck itself, not a copy: the deck still knows which cards
        // changed since the one before, so the check's index follows those cards alone.
        StalenessCheck check(next);
        for (const QUuid& id : touched ? *touched : known.ids) {
            marks.forget(id);
            if (!known.ids.contains(id))
                continue; // gone, or no longer carrying a receipt
            const Card& card = *next.cards.find(id);
            const ContextReceipt& receipt = *StalenessCheck::receiptOf(card);
            const QList<QUuid> stale = check.of(receipt);
            marks.remember(id, check.cardsRead(receipt));
            ++worked;
            std::optional<QList<QUuid>> marked;
            if (!stale.isEmpty())
                marked = stale;
            if (marked != card.staleDependencies)
                changes.append({ card.id, std::move(marked) });
        }
    }
    for (auto& change : changes)
        next.cards.update(
            change.first, [&](Card& changed) { changed.staleDependencies = std::move(change.second); });
    // New marks change no receipt; the deck as it leaves is the one the next change copies.
    known.cards = next.cards;
    marks.cards = next.cards;
    marks.constraints = next.constraints;
    marks.links = next.links;
    marks.goal = next.goal;
    known.marks = std::move(marks);
    known.changedSinceMarks.clear();
    return worked;
}

} // namespace qh::StaleRefresh
