#pragma once

#include "Model/Card.h"
#include "Support/UuidMap.h"

#include <QHash>
#include <QList>
#include <QRectF>
#include <QUuid>

#include <memory>

namespace qh::CardLayout {

// The frames of a deck's cards in the obstacle grid's cells, kept across the deck's
// changes. Placing a card asks where the cards stand around one spot; on a large deck,
// building the grid for each placement, or walking every card for one question, would
// cost more than the placement itself. Each thread keeps the grids of the few decks it
// placed cards on last, and brings one up to a deck that is a copy of it with a few
// cards changed by looking at those cards alone.
class DeckFrames {
public:
    struct Frame {
        QUuid id;
        QRectF rect;
    };

    // The frames of these cards. The grid returned stays as it is while it is held.
    static std::shared_ptr<const DeckFrames> of(const UuidMap<Card>& cards);
    // Brings this thread's grid for the deck these cards came from up to them, when it
    // has one: called on every change of a deck, it keeps the grid a step behind at most,
    // where a placement after several changes would have to build it again.
    static void keepUp(const UuidMap<Card>& cards);

    // Calls f with each frame listed in a cell rect touches, until f returns true; a frame
    // spanning several cells is listed in each. Returns whether f returned true.
    template<class F>
    bool anyIn(const QRectF& rect, const F& f) const;

    // A grid built from these cards alone, kept by no thread.
    explicit DeckFrames(const UuidMap<Card>& cards);

private:
    static std::shared_ptr<DeckFrames> known(const UuidMap<Card>& cards);
    void follow(const UuidMap<Card>& cards, const QSet<QUuid>& changed);
    void add(const QUuid& id, const QRectF& rect);
    void remove(const QUuid& id, const QRectF& rect);

    UuidMap<Card> m_cards; // as last followed
    UuidMap<Card>::Trail m_trail; // how those cards came to be
    QHash<qint64, QList<Frame>> m_cells;
};

} // namespace qh::CardLayout

#include "Layout/Obstacles.h"

namespace qh::CardLayout {

template<class F>
bool DeckFrames::anyIn(const QRectF& rect, const F& f) const
{
    bool found = false;
    Obstacles::forEachCell(rect, [&](qint64 key) {
        if (found)
            return;
        const auto it = m_cells.constFind(key);
        if (it == m_cells.constEnd())
            return;
        for (const Frame& frame : *it) {
            if (f(frame)) {
                found = true;
                return;
            }
        }
    });
    return found;
}

} // namespace qh::CardLayout
