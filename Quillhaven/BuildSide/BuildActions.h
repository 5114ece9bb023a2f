#pragma once

#include "BuildSide/AgentAnswers.h"
#include "BuildSide/PageActions.h"
#include "BuildSide/PageVersions.h"
#include "Model/BuildCheck.h"
#include "Model/BuildGoal.h"
#include "Session/BuildAction.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

namespace qh {

class AgentBridge;
class BuildDesktop;
class BuildManager;
class BuildRequestJob;
class BuildRequests;
class PagePreviews;
class Preferences;
class ProjectSession;
class TaskRunner;
struct ContextReceipt;

// What the person does with build cards on the open deck: each control's action on a
// card (stop, retry, undo and redo of its files, the page and the folder shown, the
// follow-ups that fix the checks or the page, keeping a way), a door of a build card
// walked, an agent's question answered and a goal's first run. A follow-up never changes
// a finished run: it adds the person's door to the card and starts a new card through
// it; retry alone runs again on the same card, keeping the earlier run as an attempt.
// GUI thread only.
class BuildActions final {
public:
    BuildActions(Preferences& prefs, BuildManager& manager, BuildRequests& requests, TaskRunner& runner,
        PagePreviews& previews, AgentBridge& bridge, BuildDesktop& desktop);

    // Carries out a build card's action; the list runs its other commands (stop, open,
    // keep a way, an own copy) itself.
    void perform(ProjectSession& session, const BuildAction& action, const QUuid& cardID);
    // Whether the action means anything for the card as it stands.
    bool canPerform(const ProjectSession& session, const BuildAction& action, const QUuid& cardID) const;

    // The run again on the same card: resumed where a stopped run's agent session still
    // fits the canvas, else fresh.
    void retry(ProjectSession& session, const QUuid& cardID);
    void undo(ProjectSession& session, const QUuid& cardID);
    void redo(ProjectSession& session, const QUuid& cardID);
    // A follow-up of a finished run: the person's door on the card, and a run through it.
    void continueBuild(ProjectSession& session, const QUuid& cardID, const QString& label,
        const QString& instruction, const std::optional<QString>& extra);
    // A walked door of a build card: its answer shown when it has one, else a run for it.
    QPointer<BuildRequestJob> buildNext(ProjectSession& session, const QUuid& doorID, const QUuid& cardID);
    // The goal's first run, from its card.
    QPointer<BuildRequestJob> startGoalBuild(
        ProjectSession& session, const QString& instruction, const QUuid& from, const BuildGoal& goal);
    void answerAgent(ProjectSession& session, const QUuid& askCardID, const QString& answer);
    // The snapshot the card's page is shown from; none for the live folder.
    std::optional<QString> pageVersion(const ProjectSession& session, const QUuid& cardID);

    PageActions& pages() { return m_pages; }
    AgentAnswers& answers() { return m_answers; }

    // The words of the follow-ups and notices.
    static QString goalLabel();
    static QString fixChecksLabel();
    // The failed checks as the agent is told them; empty when every check passed.
    static QString fixChecksText(const QList<BuildCheck>& checks);
    static QString resumeText(const QString& instruction);
    static QString folderGoneText();

private:
    // What retry chose on the GUI thread, carried to the worker and back.
    struct Retry;

    void retryWith(ProjectSession& session, const QUuid& cardID, const QString& binary);
    void retryPrepared(
        ProjectSession& session, const Retry& retry, const QString& brief, ContextReceipt receipt);
    void togglePreview(ProjectSession& session, const QUuid& cardID);
    void fixChecks(ProjectSession& session, const QUuid& cardID);
    // Shows the card, selected and focused, with the open card closed.
    static void bringForward(ProjectSession& session, const QUuid& target);
    std::optional<QUuid> waitingOn(const ProjectSession& session, const QUuid& cardID) const;

    Preferences& m_prefs;
    BuildManager& m_manager;
    BuildRequests& m_requests;
    TaskRunner& m_runner;
    PagePreviews& m_previews;
    PageActions m_pages;
    AgentAnswers m_answers;
    PageVersions m_versions;
    QObject m_life; // answers from workers reach this object only while it lives
};

} // namespace qh
