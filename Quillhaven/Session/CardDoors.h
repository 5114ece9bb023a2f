#pragma once

#include <QHash>
#include <QString>
#include <QUuid>

namespace qh {

class SessionSeams;

// A card's doors, one of the model's operations beside the dealing controller: new doors
// asked of the dealer (more, or in place of the ones shown), a door taken off, and the
// text typed into a card's own-door field. It asks the session only through SessionSeams.
class CardDoors final {
public:
    explicit CardDoors(SessionSeams& seams);
    CardDoors(const CardDoors&) = delete;
    CardDoors& operator=(const CardDoors&) = delete;

    // Asks the dealer for doors of the card; `replacing` trades the shown ones, an undo
    // step. Tracked under the card's id, so that cancelling every deal reaches it.
    void request(const QUuid& cardID, bool replacing, bool deep);
    void remove(const QUuid& doorID, const QUuid& cardID);
    // The text typed into a card's own-door field; the empty text forgets it.
    QString draft(const QUuid& cardID) const { return m_drafts.value(cardID); }
    void setDraft(const QUuid& cardID, const QString& text);

private:
    SessionSeams& m_seams;
    QHash<QUuid, QString> m_drafts; // own-door text typed per card
};

} // namespace qh
