/*
 * Picks which cards to land: two or more selected cards that still exist, otherwise the deck's
 * kept cards. land only checks that at least one given id is still a card, and shows a hint when
 * none is.
 */
#include "Session/ProjectSession.h"

namespace qh {

QList<QUuid> ProjectSession::landingCandidates() const
{
    QList<QUuid> selected;
    for (const QUuid& id : m_view.selection()) {
        if (m_project.cards.find(id))
            selected.append(id);
    }
    if (selected.size() >= 2)
        return selected;
    QList<QUuid> kept;
    for (const Card& card : m_project.keptCards())
        kept.append(card.id);
    return kept;
}

void ProjectSession::land(const QList<QUuid>& ids, std::optional<QString> kind)
{
    Q_UNUSED(kind);
    const bool any
        = std::any_of(ids.begin(), ids.end(), [this](const QUuid& id) { return m_project.cards.find(id); });
    if (!any) {
        notify(QStringLiteral("Keep a few cards, or select some, then land them."));
        return;
    }
    // Writing the document comes with the landing sheet; until then nothing more happens.
}

} // namespace qh
