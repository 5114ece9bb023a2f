/*
 * Caches, per card, the anchor rows the measurer gives for a theme, and answers one door's anchor
 * rounded to a half.
 */
#include "Session/AnchorStore.h"

#include "Session/HeightMeasurer.h"

#include <cmath>

namespace qh {

AnchorStore::AnchorStore(std::shared_ptr<HeightMeasurer> measurer)
    : m_measurer(std::move(measurer))
{
}

std::optional<double> AnchorStore::door(const Card& card, const QUuid& doorID, const QString& theme) const
{
    qsizetype index = -1;
    for (qsizetype i = 0; i < card.doors.size() && index < 0; ++i) {
        if (card.doors.at(i).id == doorID)
            index = i;
    }
    if (index < 0 || !m_measurer)
        return std::nullopt;
    auto found = m_cards.find(card.id);
    if (found != m_cards.end()) {
        // Where the card stands never moves its rows.
        found->card.x = card.x;
        found->card.y = card.y;
    }
    if (found == m_cards.end() || found->theme != theme || !(found->card == card))
        found = m_cards.insert(card.id, { card, theme, m_measurer->doorAnchors(card, theme) });
    if (index >= found->rows.size())
        return std::nullopt;
    // Doubling, rounding and halving snaps to the nearest half: 12.3 gives 24.6, then 25, then
    // 12.5.
    return std::round(found->rows.at(index) * 2) / 2;
}

} // namespace qh
