// BuildManager's members for a goal's runs: recording a stop and continuing toward it.
#include "BuildMode/BuildManager.h"

#include "BuildMode/BuildCard.h"
#include "Context/ContextCompiler.h"
#include "Layout/CardLayout.h"
#include "Model/BuildVerdict.h"
#include "Model/GoalProgress.h"

#include <cmath>

namespace qh {

// Records why a goal stops continuing: the card's build gets the text both as its limit reason and
// as a note. A card without a build is left unchanged.
void BuildManager::recordStop(const QUuid& projectID, const QUuid& cardID, const QString& text)
{
    write(projectID, cardID, false, false, false, [text](Card& card) {
        if (card.build) {
            card.build->limitReason = text;
            card.build->notes.append(text);
        }
    });
}

void BuildManager::continueGoal(const QUuid& cardID, const Job& job, const BuildRun& run)
{
    // Only a Done run continues, and only when its goal is set to continue until verified, it is
    // not yet Verified and it has no limit reason. The deck is then loaded and must still hold the
    // card.
    if (!run.goal || !run.goal->continueUntilVerified || run.status != BuildRun::Status::Done
        || BuildVerdict::effective(run) == VerificationOutcome::Verified || run.limitReason)
        return;
    withProject(job.projectID, [cardID, job, run](BuildManager& manager, const std::optional<Project>& deck) {
        if (deck && deck->cards.contains(cardID))
            manager.continueGoalOn(cardID, job, run, *deck);
    });
}

void BuildManager::continueGoalOn(
    const QUuid& cardID, const Job& job, const BuildRun& run, const Project& deck)
{
    const BuildGoal& goal = *run.goal;
    // With a dollar limit and no reported cost, spending can't be counted, so the goal stops here.
    if (goal.limits.costUSD() && !run.cost) {
        recordStop(job.projectID, cardID,
            QStringLiteral(
                "This launch did not report its spending, so the dollar-bounded goal cannot continue "
                "automatically."));
        return;
    }
    const GoalProgress progress = GoalProgress::of(deck, goal);
    // Progress is measured over the whole deck. Any stop reason it gives at the current time is
    // recorded and ends the chain.
    if (const std::optional<QString> reason = progress.stopReason(goal, m_services.clock->now())) {
        recordStop(job.projectID, cardID, *reason);
        return;
    }

    const QList<BuildCheck> checks = run.checks.value_or(QList<BuildCheck>());
    QStringList failures;
    // Each failed check becomes a line "name: detail", or "name: failed" when it has no detail.
    // These lines choose the label and go along with the next run.
    for (const BuildCheck& check : checks)
        if (check.failed())
            failures.append(
                check.name + QStringLiteral(": ") + check.detail.value_or(QStringLiteral("failed")));
    const QString label = failures.isEmpty() ? QStringLiteral("Check acceptance conditions")
                                             : QStringLiteral("Fix the failed checks");
    const QString instruction
        = label + QStringLiteral(". Keep the original goal and scope.\n\n") + goal.instruction();
    const QString failureLines = failures.join(u'\n');

    const QDateTime now = m_services.clock->now();
    Door door { QUuid::createUuid(), label, std::nullopt, false, std::nullopt };
    // The follow-up is a new queued run with the same agent, folder, model and access. It carries
    // the goal, the way's variant and the failure lines as its attachment.
    BuildRun next = BuildRun::make(run.agent, run.folder, instruction, BuildRun::Status::Queued, now,
        std::nullopt, run.model, run.access);
    next.goal = goal;
    next.variant = run.variant;
    if (!failureLines.isEmpty())
        next.attached = failureLines;
    const Card card = BuildCard::make(deck.cards.value(cardID), label, door.id, std::move(next), now);

    // The door is added only to a working copy, so the compiled context sees the parent with its
    // new door. The saved deck gets the door later, in dealFollowUp's change.
    Project working = deck;
    working.cards.update(cardID, [&door](Card& from) { from.doors.append(door); });
    ContextRequest request;
    request.operation = ContextOperation::Build;
    request.cardID = cardID;
    request.instruction = instruction;
    request.budget = contextBudget;
    request.folder = run.folder;
    request.lane = run.variant;
    request.doorID = door.id;
    // The canvas context of a large deck takes a while: it is compiled on the task runner.
    m_services.runner->runFor(
        this, [working = std::move(working), request] { return ContextCompiler::compile(working, request); },
        [this, cardID, job, run, deck, card, door, instruction, failureLines, progress](
            const ContextPacket& packet) {
            // dealFollowUp receives the deck as it was before compiling, along with the compiled
            // packet.
            dealFollowUp(cardID, job, run, deck, card, door, instruction, failureLines, progress, packet);
        });
}

void BuildManager::dealFollowUp(const QUuid& cardID, const Job& job, const BuildRun& run, const Project& deck,
    Card card, Door door, const QString& instruction, const QString& failureLines,
    const GoalProgress& progress, const ContextPacket& packet)
{
    const BuildGoal& goal = *run.goal;
    const Card& parent = deck.cards.value(cardID);
    // The compiled context becomes the new run's brief, taken into next before the card is
    // measured and placed beside its parent.
    card.build->brief = packet.text;
    card.build->contextReceipt = packet.receipt;
    const BuildRun next = *card.build;
    m_services.deck->measure(card);
    const QPointF spot = CardLayout::placeChild(
        parent, QSizeF(card.width, card.height), parent.branch, deck, {}, std::nullopt);
    card.x = spot.x();
    card.y = spot.y();

    BuildDeck* decks = m_services.deck;
    const auto change = [card, door, cardID, goalID = goal.id, decks](Project& project) mutable {
        // Serial and door target are set inside the change, against the project being saved. The
        // parent gets the door and is measured again.
        card.serial = project.nextSerial++;
        door.targetID = card.id;
        project.cards.insert(card.id, card);
        // The new card joins the goal's runs only when the project's goal is still this one, which
        // also turns the goal back to Running.
        if (project.goal && project.goal->id == goalID) {
            project.goal->status = HarnessGoal::Status::Running;
            if (!project.goal->runCardIDs.contains(card.id))
                project.goal->runCardIDs.append(card.id);
        }
        project.cards.update(cardID, [&door, decks](Card& from) {
            from.doors.append(door);
            decks->measure(from);
        });
    };
    Job follow = BuildCard::job(card.id, job.projectID, job.deckName, card.title, job.binary, next, 0);
    follow.message = instruction
        + QStringLiteral(
            "\n\n---\nFrom the person's canvas, for context (the instruction above is what to do "
            "now):\n")
        + packet.text + QStringLiteral("\n\n") + failureLines;
    if (const std::optional<double> limit = goal.limits.costUSD())
        follow.budget = std::floor((*limit - progress.cost) * 100) / 100;
    const QUuid projectID = job.projectID;
    changeProject(projectID, change, [follow, projectID, cardID](BuildManager& manager, bool saved) {
        // The follow-up is enqueued only after the deck saved. Otherwise the card records why no
        // agent started, with the save error appended.
        if (!saved) {
            manager.recordStop(projectID, cardID,
                QStringLiteral("The repair attempt could not be saved, so no agent was started. ")
                    + manager.m_projectSaveError.value_or(QString()));
            return;
        }
        manager.enqueue(follow);
    });
}

} // namespace qh
