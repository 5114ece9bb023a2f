#include "Layout/DeckFrames.h"

namespace qh::CardLayout {

namespace {

// The open deck, the copies a step works on and the decks other threads' work left
// behind come in turn; a few grids cover them.
constexpr qsizetype rememberedDecks = 4;

QList<std::shared_ptr<DeckFrames>>& knownDecks()
{
    thread_local QList<std::shared_ptr<DeckFrames>> known;
    return known;
}

} // namespace

DeckFrames::DeckFrames(const UuidMap<Card>& cards)
    : m_cards(cards)
    , m_trail(cards.trail())
{
    // Cards of ordinary size on a table with some room between them: about a cell each.
    m_cells.reserve(cards.size());
    for (const Card& card : cards)
        add(card.id, card.frame());
}

std::shared_ptr<const DeckFrames> DeckFrames::of(const UuidMap<Card>& cards)
{
    if (std::shared_ptr<DeckFrames> frames = known(cards))
        return frames;
    QList<std::shared_ptr<DeckFrames>>& decks = knownDecks();
    decks.prepend(std::make_shared<DeckFrames>(cards));
    if (decks.size() > rememberedDecks)
        decks.removeLast();
    return decks.first();
}

void DeckFrames::keepUp(const UuidMap<Card>& cards)
{
    known(cards);
}

std::shared_ptr<DeckFrames> DeckFrames::known(const UuidMap<Card>& cards)
{
    QList<std::shared_ptr<DeckFrames>>& decks = knownDecks();
    for (qsizetype i = 0; i < decks.size(); ++i) {
        const std::optional<QSet<QUuid>> changed = cards.keysChangedFrom(decks[i]->m_trail);
        if (!changed)
            continue;
        decks.move(i, 0);
        std::shared_ptr<DeckFrames>& frames = decks.first();
        if (frames->m_trail.contents != cards.contents()) {
            // A grid still held elsewhere stays as its holder saw it.
            if (frames.use_count() > 1)
                frames = std::make_shared<DeckFrames>(*frames);
            frames->follow(cards, *changed);
        }
        return frames;
    }
    return nullptr;
}

void DeckFrames::follow(const UuidMap<Card>& cards, const QSet<QUuid>& changed)
{
    for (const QUuid& id : changed) {
        const Card* before = m_cards.find(id);
        const Card* now = cards.find(id);
        if (before == now)
            continue;
        if (before && now && before->x == now->x && before->y == now->y && before->width == now->width
            && before->height == now->height)
            continue;
        if (before)
            remove(id, before->frame());
        if (now)
            add(id, now->frame());
    }
    m_cards = cards;
    m_trail = cards.trail();
}

void DeckFrames::add(const QUuid& id, const QRectF& rect)
{
    Obstacles::forEachCell(rect, [&](qint64 key) { m_cells[key].append(Frame { id, rect }); });
}

void DeckFrames::remove(const QUuid& id, const QRectF& rect)
{
    Obstacles::forEachCell(rect, [&](qint64 key) {
        const auto it = m_cells.find(key);
        if (it == m_cells.end())
            return;
        it->removeIf([&](const Frame& frame) { return frame.id == id; });
        if (it->isEmpty())
            m_cells.erase(it);
    });
}

} // namespace qh::CardLayout
