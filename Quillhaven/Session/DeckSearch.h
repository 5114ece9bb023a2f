#pragma once

#include "Model/Project.h"
#include "Session/FoldedCards.h"
#include "Session/Motion.h"

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

namespace qh {

// The card search of the open deck: whether its field is open, the query, and the cards that
// match it, recomputed whenever the query is assigned (equal or not) and after every change of
// the deck while a query is typed. A signal carries the motion of the session's change; a
// setter signals only when the value really changes.
class DeckSearch final : public QObject {
    Q_OBJECT

public:
    DeckSearch(const Project& deck, const Motion& motion);

    bool isOpen() const { return m_open; }
    const QString& query() const { return m_query; }
    const QList<Card>& matches() const { return m_matches; }

    // Only the session calls these: it alone holds this object other than const.
    void setOpen(bool value);
    void setQuery(QString value);
    void setMatches(QList<Card> value);

Q_SIGNALS:
    void openChanged(qh::Motion motion);
    void queryChanged(qh::Motion motion);
    void matchesChanged(qh::Motion motion);

private:
    // The session calls it after every change of the deck.
    friend class ProjectSession;
    void deckChanged();
    void recompute();

    const Project& m_deck;
    const Motion& m_motion;
    bool m_open { false };
    QString m_query;
    QList<Card> m_matches;
    // The deck's texts folded for matching, made on the first query after a change of the
    // deck, so a key costs only the match.
    std::optional<FoldedCards> m_folded;
};

} // namespace qh
