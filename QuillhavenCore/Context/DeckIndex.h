#pragma once

#include "Model/Project.h"

#include <QHash>
#include <QList>

#include <optional>

namespace qh {

// The views of one deck that context steps look things up in: the cards that carry
// policy, the kept cards and the build cards, each in serial order; the bridges and
// syntheses that end at each card; the root; and the revisions worked out so far. Built
// in one pass over the deck for a compilation or a staleness pass, and used by one
// thread. Holds pointers into the deck, so it must not outlive the Project it was made
// from.
class DeckIndex {
public:
    explicit DeckIndex(const Project& project);

    const Project& project() const { return m_project; }
    const Card* card(const QUuid& id) const { return m_project.cards.find(id); }
    const Card* root() const { return m_root; }

    // Ground rules, confirmed decisions and set-aside cards, ascending serial (ties by id).
    const QList<const Card*>& policyCards() const { return m_policy; }
    const QList<const Card*>& keptCards() const { return m_kept; }
    // Found on first use: only build and canvas steps look at other runs.
    const QList<const Card*>& buildCards() const;

    // The bridge and synthesis links that end at the card, ordered by the text of their
    // source card's id and then of their own id.
    const QList<const Link*>& joinsInto(const QUuid& id) const;

    // The card's revision, digested at most once for this index.
    const QString& revision(const Card& card) const;

    // "<id>:<revision>" for each of the cards, one per line; remembered for each distinct
    // list, since most steps of one deck are bound by the same policy cards.
    const QString& policyLines(const QList<const Card*>& cards) const;

    static bool isPolicyCard(const Card& card);

private:
    const Project& m_project;
    QList<const Card*> m_policy;
    QList<const Card*> m_kept;
    mutable std::optional<QList<const Card*>> m_builds;
    QHash<QUuid, QList<const Link*>> m_joins;
    const Card* m_root = nullptr;
    mutable QHash<const Card*, QString> m_revisions;
    mutable QHash<QByteArray, QString> m_policyLines;
};

} // namespace qh
