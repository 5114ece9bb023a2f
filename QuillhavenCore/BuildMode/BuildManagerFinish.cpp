// BuildManager's members for a run's end: settling it, keeping its record and telling of it.
#include "BuildMode/BuildError.h"
#include "BuildMode/BuildFailure.h"
#include "BuildMode/BuildManager.h"
#include "BuildMode/WorkspaceAccess.h"
#include "Model/BuildVerdict.h"
#include "Support/Text.h"

#include <QFile>
#include <QPointer>

#include <memory>

namespace qh {

namespace {

qsizetype actionsOf(const BuildRun& run)
{
    return std::count_if(run.steps.begin(), run.steps.end(), [](const BuildStep& step) {
        return step.kind != BuildStep::Kind::Message && step.kind != BuildStep::Kind::Plan;
    });
}

// The person's doors and the explored ones stay; the agent's new suggestions follow
// unless one of those already says the same.
QList<Door> mergedDoors(const QList<Door>& present, const QList<Door>& given)
{
    QList<Door> doors;
    // Labels are compared lowercased, so a suggestion "Add tests" is dropped when a kept door
    // reads "add tests". Only kept doors enter the set, so two equal suggestions in given both
    // stay.
    QSet<QString> labels;
    for (const Door& door : present)
        if (door.isExplored() || door.byUser) {
            doors.append(door);
            labels.insert(door.label.toLower());
        }
    for (const Door& door : given)
        if (!labels.contains(door.label.toLower()))
            doors.append(door);
    return doors;
}

// A run's end waits for two things, in either order: its checks and the prune of its
// folder's snapshots. GUI thread only.
struct RunEnding {
    // Arrivals still awaited: 2 when a prune runs beside the checks, 1 when only the checks end
    // the run.
    int left = 0;
    std::function<void(BuildManager&)> then; // set by the checks

    void arrive(BuildManager& manager)
    {
        // The checks set then just before their own arrival, so whichever arrival comes last finds
        // it set. A prune that arrives first only brings left from 2 to 1.
        if (--left == 0 && then)
            then(manager);
    }
};

} // namespace

// Handles the end of a launch's process. Per-card process state is dropped first; then the card is
// relaunched, left alone when no live build remains, retried in a fresh session, or settled as
// Stopped, Done or Failed.
void BuildManager::finish(const QUuid& cardID, const Job& job, int exit, const QString& errors,
    const std::optional<QString>& lastMessage)
{
    flush(cardID);
    m_processes.remove(cardID);
    m_goalTimers.erase(cardID);
    m_slowStarts.erase(cardID);
    const auto found = m_live.find(cardID);
    // A restart asked for on a live, unstopped build relaunches from the job as enqueued. The
    // restart count is one above this launch's, and the run's starting snapshot is kept.
    if (m_restarting.remove(cardID) && found != m_live.end() && !found->second.stopRequested) {
        Job again = m_enqueued.value(cardID, job);
        again.restarts = job.restarts + 1;
        launch(again, found->second.run.before);
        return;
    }
    if (m_services.tools)
        m_services.tools->unregisterRun(cardID);
    // Without a live build there is no run to settle, so only the missing-program mark is cleared.
    if (found == m_live.end()) {
        m_missingPrograms.remove(cardID);
        return;
    }
    LiveBuild& build = found->second;
    BuildRun run = build.run;
    const bool stopped = build.stopRequested;
    std::optional<BuildOutcome> outcome;
    if (m_outcomes.contains(cardID))
        outcome = m_outcomes.take(cardID);
    std::optional<QString> failure;
    if (m_failures.contains(cardID))
        failure = m_failures.take(cardID);
    // With neither a reported outcome nor a failure, the agent's last message file, if it can be
    // read, is parsed as the outcome's text with no structured part.
    if (!outcome && !failure && lastMessage) {
        QFile file(*lastMessage);
        if (file.open(QIODevice::ReadOnly))
            outcome = BuildOutcome::from(std::nullopt, QString::fromUtf8(file.readAll()));
    }

    // Only a resumed launch that also carries a fresh message is retried, and only when the
    // failure text plus the error output read as a lost session. Clearing resume and fresh on the
    // new job means a second loss settles as a failure instead of retrying again.
    if (!outcome && !stopped && job.resume && job.fresh
        && BuildFailure::lostSession(failure.value_or(QString()) + u'\n' + errors)) {
        // From the job as it was enqueued: the launch's own copy already carries the canvas.
        Job fresh = m_enqueued.value(cardID, job);
        fresh.resume.reset();
        fresh.message = *job.fresh;
        fresh.fresh.reset();
        m_enqueued.insert(cardID, fresh);
        build.run.resumedFrom.reset();
        build.run.sessionID.reset();
        build.activity = QStringLiteral("Starting a fresh session");
        changed(cardID);
        launch(fresh, run.before);
        return;
    }

    run.endedAt = m_services.clock->now();
    // Steps still running when the process ended become Failed on a stop and Ok otherwise, so no
    // step stays Running in an ended run.
    for (BuildStep& step : run.steps)
        if (step.state == BuildStep::State::Running)
            step.state = stopped ? BuildStep::State::Failed : BuildStep::State::Ok;

    QString title = build.label;
    QString body;
    QList<Door> doors;
    if (stopped) {
        run.status = BuildRun::Status::Stopped;
        const qsizetype actions = actionsOf(run);
        // A recorded limit reason wins. Otherwise the action count words the body: 1 gives
        // "Stopped after 1 step.", 4 gives "Stopped after 4 steps." and 0 gives the
        // before-it-changed-anything text.
        if (run.limitReason)
            body = *run.limitReason;
        else if (actions > 0)
            body = QStringLiteral("Stopped after %1 step%2.").arg(actions).arg(actions == 1 ? "" : "s");
        else
            body = QStringLiteral("Stopped before it changed anything.");
    } else if (outcome && !failure && exit == 0) {
        // Reached only with an outcome, no failure and exit code 0. An outcome with exit code 1
        // still settles as Failed below.
        run.status = BuildRun::Status::Done;
        run.notes = outcome->notes;
        run.cost = outcome->cost;
        run.denied = outcome->denied;
        // An empty preview is stored as none rather than as an empty string.
        run.preview = outcome->preview.isEmpty() ? std::nullopt : std::optional<QString>(outcome->preview);
        if (!outcome->title.isEmpty())
            title = outcome->title;
        body = outcome->summary;
        // Each suggested next step becomes a new unexplored door with a fresh id; mergedDoors
        // later decides which of them reach the card.
        for (const QString& next : outcome->next)
            doors.append(Door { QUuid::createUuid(), next, std::nullopt, false, std::nullopt });
    } else {
        run.status = BuildRun::Status::Failed;
        // The text to explain is the recorded failure, else the error output, else a line naming
        // the agent and its exit code, e.g. "… stopped with code 2."
        const QString text = failure ? *failure
            : !errors.isEmpty()
            ? errors
            : agentDisplayName(job.agent) + QStringLiteral(" stopped with code %1.").arg(exit);
        // A missing program overrides whatever the text says, giving its own not-installed message
        // and a set-it-up hint.
        const BuildFailure::Explanation explained = m_missingPrograms.contains(cardID)
            ? BuildFailure::Explanation { BuildError::notInstalled(job.agent).message(),
                  QStringLiteral("Set it up again, then try again.") }
            : BuildFailure::explain(text, job.agent);
        run.error = explained.message;
        run.errorHint = explained.hint;
        run.errorDetail = BuildFailure::detail(failure, errors, exit, explained.message);
        // With a hint, the body is the message and the hint joined by one space; without one it is
        // the message alone.
        body = explained.hint ? explained.message + u' ' + *explained.hint : explained.message;
    }
    settle(cardID, job, run, title, body, doors);
}

void BuildManager::settle(const QUuid& cardID, const Job& job, BuildRun run, const QString& title,
    const QString& body, const QList<Door>& doors)
{
    // The original stamp is read here, where finish has just found the live build. The later
    // asynchronous steps only carry this copy.
    const std::optional<QString> stamp = m_live.at(cardID).originalStamp;
    // Without snapshots there is nothing to prune or take, so the run goes straight on with an
    // empty keep set.
    if (!m_services.snapshots) {
        settleKeeping(cardID, job, std::move(run), title, body, doors, stamp, {});
        return;
    }
    // The snapshots decks still point at stay through the prune.
    protectedSnapshots(job.folder, [=](BuildManager& manager, QSet<QString> keeping) {
        // The callback receives the snapshots to keep; run and the rest travel in it by value.
        manager.settleKeeping(cardID, job, run, title, body, doors, stamp, std::move(keeping));
    });
}

void BuildManager::settleKeeping(const QUuid& cardID, const Job& job, BuildRun run, const QString& title,
    const QString& body, const QList<Door>& doors, const std::optional<QString>& stamp, QSet<QString> keeping)
{
    // The run's starting snapshot joins the keep set, so the prune cannot remove what its changes
    // are measured from.
    if (run.before)
        keeping.insert(*run.before);
    std::shared_ptr<const Snapshots> snapshots = m_services.snapshots;
    // The snapshot and the change listing happen in offThread's work. The work returns a function
    // that is then handed the manager to carry the results on.
    offThread([snapshots, run, job, stamp, keeping, cardID, title, body,
                  doors]() mutable -> std::function<void(BuildManager&)> {
        std::optional<QString> after;
        QList<FileChange> changes;
        if (run.before && snapshots) {
            // A failed snapshot or listing is not reported: after or changes simply stay empty.
            // Without an after snapshot no prune runs either.
            if (const Snapshots::Result<QString> taken = snapshots->snapshot(job.folder)) {
                after = *taken;
                if (const auto listed = snapshots->changes(job.folder, *run.before, *after))
                    changes = *listed;
                keeping.insert(*after);
            }
        }
        const std::optional<QString> now = WorkspaceAccess::changeStamp(job.folder);
        // Files count as changed when the listing has entries, or when both change stamps exist
        // and differ, e.g. "a" at launch and "b" now with an empty listing. With either stamp
        // missing, only the listing counts.
        const bool filesChanged = !changes.isEmpty() || (stamp && now && *stamp != *now);
        return [snapshots, keeping, run, job, cardID, title, body, doors, after, changes, filesChanged](
                   BuildManager& manager) mutable {
            run.after = after;
            run.changes = changes;
            // The prune is housekeeping: it runs beside the checks, and the run completes
            // once both have ended, its folder busy until then.
            auto ending = std::make_shared<RunEnding>();
            ending->left = after ? 2 : 1;
            if (after)
                manager.offThread([snapshots, folder = job.folder, keeping,
                                      ending]() -> std::function<void(BuildManager&)> {
                    (void)snapshots->prune(folder, keeping, snapshotsKept);
                    return [ending](BuildManager& manager) { ending->arrive(manager); };
                });
            // judged records the checks and the verdict, then hands complete to the ending. It is
            // called once: either at once with no checks, or from the checks' callback.
            auto judged = [job, cardID, title, body, doors, filesChanged, run, ending](
                              BuildManager& manager, const QList<BuildCheck>& checks) mutable {
                // An empty list leaves run.checks as it was rather than setting it to an empty
                // list.
                if (!checks.isEmpty())
                    run.checks = checks;
                run.verification = BuildVerdict::assess(
                    run.status, checks, run.goal ? run.goal->acceptanceCriteria : QList<QString>());
                ending->then = [job, cardID, title, body, doors, filesChanged, run](BuildManager& manager) {
                    manager.complete(cardID, job, run, title, body, doors, filesChanged);
                };
                ending->arrive(manager);
            };
            const auto found = manager.m_live.find(cardID);
            // Checks are skipped when the run isn't Done, no checks service exists, the card is no
            // longer live or a stop was asked for; judged then gets an empty list.
            if (run.status != BuildRun::Status::Done || !manager.m_services.checks
                || found == manager.m_live.end() || found->second.stopRequested) {
                judged(manager, {});
                return;
            }
            found->second.activity = QStringLiteral("Checking its work");
            manager.changed(cardID);
            QPointer<BuildManager> self(&manager);
            manager.m_services.checks->run(
                run,
                [self, cardID] {
                    if (!self)
                        return true;
                    const LiveBuild* live = self->live(cardID);
                    return !live || live->stopRequested;
                },
                [self, judged](const QList<BuildCheck>& checks) mutable {
                    // If the manager is gone when the checks report, judged does not run and this
                    // ending never completes.
                    if (self)
                        judged(*self, checks);
                });
        };
    });
}

void BuildManager::complete(const QUuid& cardRef, const Job& jobRef, BuildRun run, const QString& titleRef,
    const QString& bodyRef, const QList<Door>& doorsRef, bool filesChanged)
{
    // Callers may pass parts of the live build or of its queued job, which go below.
    const QUuid cardID = cardRef;
    const Job job = jobRef;
    const QString title = titleRef;
    const QString body = bodyRef;
    const QList<Door> doors = doorsRef;
    const auto found = m_live.find(cardID);
    // A card that is no longer live is left alone, so a second call for the same card does
    // nothing.
    if (found == m_live.end())
        return;
    // A stop asked for while the checks ran turns a Done or Failed run into Stopped.
    if (found->second.stopRequested)
        run.status = BuildRun::Status::Stopped;
    m_live.erase(found);
    m_canonical.remove(cardID);
    m_enqueued.remove(cardID);
    changed(cardID);

    // Saved at once: the run's end, its changes and its snapshots are what an undo needs.
    write(job.projectID, cardID, true, false, true, [run, title, body, doors, filesChanged](Card& card) {
        // Fields the run lacks are taken from the card's stored build. A value the run already has
        // always wins, since keep only fills empty ones.
        BuildRun final = run;
        if (const std::optional<BuildRun>& stored = card.build) {
            const auto keep = [](auto& mine, const auto& theirs) {
                if (!mine)
                    mine = theirs;
            };
            keep(final.brief, stored->brief);
            keep(final.attached, stored->attached);
            keep(final.variant, stored->variant);
            keep(final.previewHidden, stored->previewHidden);
            keep(final.attempts, stored->attempts);
            keep(final.goal, stored->goal);
            keep(final.contextReceipt, stored->contextReceipt);
            keep(final.evidence, stored->evidence);
        }
        card.build = final;
        card.title = title;
        // A stopped run whose folder stamp changed but whose snapshot listing is empty gets this
        // body instead of the stopped text.
        card.body = final.status == BuildRun::Status::Stopped && filesChanged && final.changes.isEmpty()
            ? QStringLiteral("Stopped after changing files in the folder.")
            : body;
        card.doors = mergedDoors(card.doors, doors);
        card.ended.reset();
    });

    if (run.goal) {
        const QUuid goalID = run.goal->id;
        // Stopped and Failed map straight across. Any other status completes the goal only when
        // the effective verdict is Verified, and otherwise leaves it Waiting.
        const HarnessGoal::Status status = run.status == BuildRun::Status::Stopped
            ? HarnessGoal::Status::Stopped
            : run.status == BuildRun::Status::Failed                        ? HarnessGoal::Status::Failed
            : BuildVerdict::effective(run) == VerificationOutcome::Verified ? HarnessGoal::Status::Completed
                                                                            : HarnessGoal::Status::Waiting;
        changeProject(job.projectID, [goalID, cardID, status](Project& deck) {
            // The deck's goal may no longer be the run's. Only the same goal records this card and
            // takes the status.
            if (!deck.goal || deck.goal->id != goalID)
                return;
            if (!deck.goal->runCardIDs.contains(cardID))
                deck.goal->runCardIDs.append(cardID);
            deck.goal->status = status;
        });
    }
    Q_EMIT folderChanged(job.folder);
    // A finished callback, when set, replaces both the announcement and the attention request.
    if (m_services.finished) {
        m_services.finished(cardID, run);
    } else {
        announce(cardID, job, title, run.status);
        m_services.deck->requestAttention(BuildDeck::Attention::Brief);
    }
    // The missing-program signal goes out only after the run is recorded, and the mark is cleared
    // with it.
    if (m_missingPrograms.remove(cardID))
        Q_EMIT programMissing(job.projectID, job.agent);
    // Goal continuation may queue a follow-up run toward the same goal.
    continueGoal(cardID, job, run);
    startWaiting();
}

void BuildManager::announce(
    const QUuid& cardID, const Job& job, const QString& title, BuildRun::Status status)
{
    const std::optional<QUuid> open = m_services.deck->openProjectID();
    // Nothing is announced when no deck is open.
    if (!open)
        return;
    // When the run's own deck is open, that deck shows the result on the card itself.
    if (*open == job.projectID) {
        m_services.deck->buildFinished(cardID);
        return;
    }
    // Stops in other decks pass silently; only Done and Failed runs raise a notice.
    if (status == BuildRun::Status::Stopped)
        return;
    const QString deck = job.deckName.isEmpty() ? QStringLiteral("another deck") : job.deckName;
    BuildDeck* decks = m_services.deck;
    const QUuid projectID = job.projectID;
    // The notice names the result and the title clipped by Text::clip with 7, and stays 14
    // seconds. Its Show action opens the run's deck at the card, using captured copies of the deck
    // pointer and ids rather than the manager.
    decks->notify(
        (status == BuildRun::Status::Done ? QStringLiteral("Built") : QStringLiteral("Couldn't build"))
            + QStringLiteral(" “") + Text::clip(title, 7) + QStringLiteral("” in ") + deck,
        std::chrono::seconds(14), QStringLiteral("Show"),
        [decks, projectID, cardID] { decks->open(projectID, cardID); });
}

} // namespace qh
