#include "Context/DeckIndex.h"

#include "Context/CardRevision.h"
#include "Context/ContextRoutes.h"
#include "Model/CardTree.h"

#include <algorithm>

namespace qh {

DeckIndex::DeckIndex(const Project& project)
    : m_project(project)
{
    // Only the few cards that need an order are sorted, so the pass stays linear in the
    // size of the deck.
    for (const Card& card : project.cards) {
        if (isPolicyCard(card))
            m_policy.append(&card);
        if (card.kept)
            m_kept.append(&card);
        if (card.origin == CardOrigin::Root && (!m_root || CardTree::serialOrder(&card, m_root)))
            m_root = &card;
    }
    for (QList<const Card*>* cards : { &m_policy, &m_kept })
        std::sort(cards->begin(), cards->end(), CardTree::serialOrder);
    for (const Link& link : project.links) {
        if (link.kind == LinkKind::Bridge || link.kind == LinkKind::Synthesis)
            m_joins[link.to].append(&link);
    }
    for (auto& joins : m_joins) {
        std::stable_sort(joins.begin(), joins.end(), [](const Link* a, const Link* b) {
            if (a->from != b->from)
                return ContextRoutes::idTextLess(a->from, b->from);
            return ContextRoutes::idTextLess(a->id, b->id);
        });
    }
}

const QList<const Card*>& DeckIndex::buildCards() const
{
    if (!m_builds) {
        QList<const Card*> builds;
        for (const Card& card : m_project.cards) {
            if (card.build)
                builds.append(&card);
        }
        std::sort(builds.begin(), builds.end(), CardTree::serialOrder);
        m_builds = std::move(builds);
    }
    return *m_builds;
}

const QList<const Link*>& DeckIndex::joinsInto(const QUuid& id) const
{
    static const QList<const Link*> none;
    const auto found = m_joins.constFind(id);
    return found == m_joins.constEnd() ? none : found.value();
}

const QString& DeckIndex::revision(const Card& card) const
{
    auto found = m_revisions.find(&card);
    if (found == m_revisions.end())
        found = m_revisions.insert(&card, CardRevision::of(card));
    return found.value();
}

const QString& DeckIndex::policyLines(const QList<const Card*>& cards) const
{
    const QByteArray key(
        reinterpret_cast<const char*>(cards.constData()), cards.size() * sizeof(const Card*));
    auto found = m_policyLines.find(key);
    if (found == m_policyLines.end()) {
        QStringList lines;
        lines.reserve(cards.size());
        for (const Card* card : cards)
            lines.append(ContextRoutes::idText(card->id) + QLatin1Char(':') + revision(*card));
        found = m_policyLines.insert(key, lines.join(QLatin1Char('\n')));
    }
    return found.value();
}

bool DeckIndex::isPolicyCard(const Card& card)
{
    return card.isGroundRule() || card.decided || card.isSetAside();
}

} // namespace qh
