#pragma once

#include "Model/AgentAsk.h"
#include "Model/Card.h"

#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

namespace qh {

class AgentBridge;
class ProjectSession;
struct Project;

// The open deck's side of an agent's questions, permission prompts and change reviews:
// the card an agent asked on, answered by a door, a door of the person's own or the
// build card's answer, or marked lapsed when the wait ended without one. An answer goes
// to the call still waiting on the card; one that comes late starts a follow-up run.
// The answer, the wait's time limit and the run's end race on the GUI thread, and
// exactly one of them ends the wait: whichever comes first, the others find it ended.
// GUI thread only.
class AgentAnswers final {
public:
    // A follow-up run on a finished build card: the card, the person's wording, the
    // instruction and the request material.
    using Continue = std::function<void(ProjectSession&, const QUuid& cardID, const QString& label,
        const QString& instruction, const std::optional<QString>& extra)>;

    AgentAnswers(AgentBridge& bridge, Continue follow);

    // The run's ask card that still expects an answer, or none.
    static std::optional<Card> openAsk(const Project& deck, const QUuid& runCardID);
    // The person's answer to the ask card.
    void answer(ProjectSession& session, const QUuid& askCardID, const QString& text);
    // The wait on the ask card ended without an answer.
    static void lapse(ProjectSession& session, const QUuid& askCardID);

    // What an answered card says.
    static QString answeredBody(const AgentAsk& ask, const QList<QString>& labels, bool late);
    // What a lapsed card says, for the agent named.
    static QString lapsedBody(const AgentAsk& ask);
    // The label of a review's door that applies its changes.
    static QString applyLabel();
    static QString unsavedReviewText();

private:
    AgentBridge& m_bridge;
    Continue m_continue;
};

} // namespace qh
