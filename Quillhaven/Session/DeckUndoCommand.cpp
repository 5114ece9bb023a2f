/*
 * Trades the stored deck with the live one through UndoableDeck. Along the way it carries over
 * what was never an undo step: the live builds, notes and set-aside reasons, plus the stored way's
 * kept mark. Each undo or redo after the first call calls swap, so the two decks change places
 * every time.
 */
#include "Session/DeckUndoCommand.h"

#include "Session/UndoableDeck.h"

namespace qh {

DeckUndoCommand::DeckUndoCommand(UndoableDeck& deck, Project restoring, const QString& name)
    : QUndoCommand(name)
    , m_deck(deck)
    , m_value(std::move(restoring))
{
}

void DeckUndoCommand::undo()
{
    swap();
}

void DeckUndoCommand::redo()
{
    if (!m_pushed) {
        m_pushed = true;
        return;
    }
    swap();
}

Project DeckUndoCommand::restoredOver(const Project& stored, const Project& live)
{
    Project restored = stored.carryingBuilds(live);
    // A way's kept mark is the person's step ("Keep This Way"), never a run's progress:
    // it goes back with the rest of the step, not carried over with the live run.
    for (const Card& card : stored.cards) {
        const Card* carried = restored.cards.find(card.id);
        if (!card.build || !card.build->variant || !carried || !carried->build || !carried->build->variant
            || carried->build->variant->kept == card.build->variant->kept)
            continue;
        restored.cards.update(
            card.id, [&](Card& way) { way.build->variant->kept = card.build->variant->kept; });
    }
    for (const Card& card : live.cards) {
        const Card* old = restored.cards.find(card.id);
        if (!old)
            continue;
        // Notes always follow the live deck. A set-aside reason follows it only when the card is
        // set aside in both decks: a card given a new reason since the step keeps the new one.
        const bool keepReason
            = old->isSetAside() && card.isSetAside() && old->setAsideReason != card.setAsideReason;
        if (old->notes == card.notes && !keepReason)
            continue;
        restored.cards.update(card.id, [&](Card& kept) {
            kept.notes = card.notes;
            if (keepReason)
                kept.setAsideReason = card.setAsideReason;
        });
    }
    return restored;
}

void DeckUndoCommand::swap()
{
    // Read before restoreDeck replaces it. Keeping it in m_value is what lets the next swap bring
    // it back.
    Project live = m_deck.deckNow();
    Project restored = restoredOver(m_value, live);
    m_value = std::move(live);
    m_deck.restoreDeck(std::move(restored));
}

} // namespace qh
