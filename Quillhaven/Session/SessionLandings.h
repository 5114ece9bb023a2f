#pragma once

#include "Providers/AIError.h"
#include "Support/Expected.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace qh {

class SessionSeams;
struct Landing;

// Chosen cards landed as one model-written document kept on the deck, and the edits
// and deletion of those documents.
class SessionLandings final {
public:
    explicit SessionLandings(SessionSeams& seams);
    SessionLandings(const SessionLandings&) = delete;
    SessionLandings& operator=(const SessionLandings&) = delete;

    // Two or more selected cards, else the kept cards in the order they were kept.
    QList<QUuid> landingCandidates() const;
    // Asks the model for the document; one at a time, and it cannot be cancelled. The
    // sheet opens on it when it arrives; a failure offers "Retry" with the same request.
    void land(const QList<QUuid>& ids, const std::optional<QString>& kind);
    // A blank title keeps the stored one; an edit that changes nothing is no undo step.
    void updateLanding(const QUuid& id, const QString& title, const QString& markdown);
    void deleteLanding(const QUuid& id);
    const Landing* landingWithID(const QUuid& id) const;
    // The landed document the sheet shows, and its edit mode.
    void setOpenLanding(const std::optional<QUuid>& id);
    void setEditingLanding(bool editing);

private:
    // Landing and echoes.
    void finishLanding(const Expected<Landing, AIError>& landed, const QList<QUuid>& ids,
        const std::optional<QString>& kind);

    SessionSeams& m_seams;
};

} // namespace qh
