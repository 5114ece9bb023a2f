// ProjectSession's members its owners' edits continue into (SessionSeams): a new starting
// thought, an agent's answer, an own door walked, a hand-made card asked about.
#include "Session/ProjectSession.h"

#include "Layout/CardLayout.h"
#include "Session/BuildCommands.h"
#include "Session/CardEdits.h"
#include "Session/OwnCard.h"
#include "Session/RootBranch.h"
#include "Session/SessionHost.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>

namespace qh {

// MARK: Seams

void ProjectSession::changeStartingThought(const QString& thought)
{
    rethink(thought, false);
}

void ProjectSession::answerAgent(const QUuid& cardID, const QString& answer)
{
    if (m_builds)
        m_builds->answerAgent(*this, cardID, answer);
}

void ProjectSession::walkOwnDoor(const QUuid& doorID, const QUuid& cardID)
{
    const Card* card = m_project.cards.find(cardID);
    if (card && card->isBuild())
        buildNext(doorID, cardID);
    else
        choose(doorID, cardID, false, false);
}

void ProjectSession::askForMore(const QUuid& cardID)
{
    if (readinessError())
        return;
    QPointer<ProjectSession> self(this);
    elaborate(cardID, false, false, [self, cardID] {
        if (self)
            self->requestDoors(cardID, false, false);
    });
}

} // namespace qh
