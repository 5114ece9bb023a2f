// BuildManager's members for undo and redo of a run's file changes, and the housekeeping
// of the snapshot store.

#include "BuildMode/BuildManager.h"
#include "BuildMode/WorkspaceAccess.h"

namespace qh {

namespace {

// How long each notice raised by these members stays shown; every notify call here passes it.
constexpr std::chrono::seconds snapshotNoticeShown { 5 };

} // namespace

// Fetches the project through withProject and hands it to revertOn. Undo true puts the folder back
// to the run's before snapshot; false reapplies its after snapshot.
void BuildManager::revert(const QUuid& projectID, const QUuid& cardID, bool undo)
{
    withProject(
        projectID, [projectID, cardID, undo](BuildManager& manager, const std::optional<Project>& deck) {
            manager.revertOn(deck, projectID, cardID, undo);
        });
}

void BuildManager::revertOn(
    const std::optional<Project>& deck, const QUuid& projectID, const QUuid& cardID, bool undo)
{
    // A missing project or card ends the request silently, with no notice.
    const Card* card = deck ? deck->cards.find(cardID) : nullptr;
    if (!card)
        return;
    BuildDeck* decks = m_services.deck;
    const std::optional<BuildRun>& run = card->build;
    // Both snapshot IDs and a snapshot store are needed. When any of them is missing, the notice
    // says whether the undo or the redo had nothing to work from.
    if (!run || !run->before || !run->after || !m_services.snapshots) {
        decks->notify(QStringLiteral("This run has no snapshot to ")
                + (undo ? QStringLiteral("undo") : QStringLiteral("redo")) + QStringLiteral(" from."),
            snapshotNoticeShown);
        return;
    }
    // Refused while isBusy reports the run's folder. The person is asked to wait; the request is
    // not queued.
    if (isBusy(run->folder)) {
        decks->notify(QStringLiteral("Wait for the current build to finish first."), snapshotNoticeShown);
        return;
    }
    // The busy test and this mark share one turn of the GUI thread: two requests for one
    // folder can't both pass.
    const QString canonical = WorkspaceAccess::canonical(run->folder);
    // The canonical path is the key, so two spellings of one folder count as one. Only the
    // function returned from the worker removes the mark again.
    m_undoFolders.insert(canonical);
    Q_EMIT snapshotWorkChanged();
    // The worker gets its own copies of the store pointer, the folder, both IDs and the change
    // count, because run refers into the project passed to this call, and the worker can outlive
    // that call.
    std::shared_ptr<const Snapshots> snapshots = m_services.snapshots;
    const QString folder = run->folder;
    const QString before = *run->before;
    const QString after = *run->after;
    // Changes only shapes the undo notice: 1 gives the singular text, and 3 gives "Put 3 files
    // back the way they were".
    const qsizetype changes = run->changes.size();
    // offThread runs this lambda away from the manager and then calls the function it returns with
    // the manager. The snapshot work happens in the first, and every change to manager state
    // happens in the second.
    offThread([snapshots, folder, before, after, undo, canonical, projectID, cardID,
                  changes]() -> std::function<void(BuildManager&)> {
        const Snapshots::Done done
            = undo ? snapshots->revert(folder, before, after) : snapshots->reapply(folder, before, after);
        return [done, folder, undo, canonical, projectID, cardID, changes](BuildManager& manager) {
            // The folder mark is cleared before the outcome is checked, so a failed revert never
            // leaves the folder blocked.
            manager.m_undoFolders.remove(canonical);
            Q_EMIT manager.snapshotWorkChanged();
            if (!done) {
                manager.startWaiting();
                manager.m_services.deck->notify(done.error().message(), snapshotNoticeShown);
                return;
            }
            // Saved at once, as the folder now is.
            manager.write(projectID, cardID, false, false, true, [undo](Card& card) {
                // A card whose build record has gone by now is left as it is. Undone records which
                // of the two snapshots the folder now matches.
                if (card.build)
                    card.build.value().undone = undo;
            });
            // Lets anything watching the folder reload after its files were rewritten.
            Q_EMIT manager.folderChanged(folder);
            manager.startWaiting();
            // One file reads "the way it was"; any other count, "the way they were".
            manager.m_services.deck->notify(undo
                    ? (changes == 1 ? QStringLiteral("Put the file back the way it was")
                                    : QStringLiteral("Put %1 files back the way they were").arg(changes))
                    : QStringLiteral("Changes are back"),
                snapshotNoticeShown);
        };
    });
}

// Collects every snapshot ID that a record across the given projects still names for folder. These
// are waypoint snapshots and the before and after snapshots of every build attempt, with paths
// compared in canonical form.
QSet<QString> BuildManager::protectedSnapshots(const QList<Project>& projects, const QString& folder)
{
    QSet<QString> kept;
    // With no projects nothing is protected, and folder is never made canonical.
    if (projects.isEmpty())
        return kept;
    const QString canonical = WorkspaceAccess::canonical(folder);
    // Each distinct folder is made canonical once, however many records name it.
    QHash<QString, bool> same;
    // Caches misses as well as matches, keyed by the path as the record wrote it.
    const auto matches = [&](const QString& other) {
        const auto found = same.constFind(other);
        if (found != same.constEnd())
            return found.value();
        const bool equal = WorkspaceAccess::canonical(other) == canonical;
        same.insert(other, equal);
        return equal;
    };
    for (const Project& project : projects) {
        // A project without waypoints contributes an empty list here.
        for (const Waypoint& waypoint : project.waypoints.value_or(QList<Waypoint>())) {
            const WaypointState& state = waypoint.state;
            // A waypoint counts only when it has both a folder and a snapshot ID.
            if (state.folder && state.workspaceSnapshotID && matches(*state.folder))
                kept.insert(*state.workspaceSnapshotID);
        }
        for (const Card& card : project.cards) {
            // Only the attempts list is walked. A card without a build, or a build without
            // attempts, adds nothing.
            if (!card.build || !card.build->attempts)
                continue;
            for (const BuildAttempt& attempt : *card.build->attempts) {
                const BuildRun& run = attempt.run();
                if (!matches(run.folder))
                    continue;
                // Either ID may be absent on its own. A run with a before but no after still
                // protects its before.
                if (run.before)
                    kept.insert(*run.before);
                if (run.after)
                    kept.insert(*run.after);
            }
        }
    }
    return kept;
}

// Reads every project from the deck, runs the static walk off the manager's thread, then calls
// then with the manager and the kept IDs.
void BuildManager::protectedSnapshots(
    const QString& folder, std::function<void(BuildManager&, QSet<QString>)> then)
{
    QPointer<BuildManager> self(this);
    m_services.deck->allProjects([self, folder, then = std::move(then)](QList<Project> decks) {
        // If the manager is gone by the time the projects arrive, nothing runs and then is never
        // called.
        if (!self)
            return;
        // The walk over every card of every deck is done on the task runner, and the decks
        // read for it are let go there too.
        self->offThread(
            [decks = std::move(decks), folder, then]() mutable -> std::function<void(BuildManager&)> {
                QSet<QString> kept = protectedSnapshots(decks, folder);
                decks.clear();
                return [kept = std::move(kept), then](BuildManager& manager) { then(manager, kept); };
            });
    });
}

// Deletes all stored snapshots, then asks the deck to drop its references to them.
// m_cleaningSnapshots stays true across both steps until done resets it.
void BuildManager::clearSnapshots()
{
    if (!canClearSnapshots())
        return;
    m_cleaningSnapshots = true;
    Q_EMIT snapshotWorkChanged();
    std::shared_ptr<const Snapshots> snapshots = m_services.snapshots;
    offThread([snapshots]() -> std::function<void(BuildManager&)> {
        const Snapshots::Done cleared = snapshots ? snapshots->clear() : Snapshots::Done();
        return [cleared](BuildManager& manager) {
            BuildDeck* decks = manager.m_services.deck;
            const QString failed = QStringLiteral("Couldn't clear Build history: ");
            // The shared ending for each path: clears the cleaning flag, signals the change and
            // calls startWaiting.
            const auto done = [](BuildManager& manager) {
                manager.m_cleaningSnapshots = false;
                Q_EMIT manager.snapshotWorkChanged();
                manager.startWaiting();
            };
            // If deleting fails, the references are left alone and the error is shown under the
            // same prefix.
            if (!cleared) {
                decks->notify(failed + cleared.error().message(), snapshotNoticeShown);
                done(manager);
                return;
            }
            // The reference rewrite reports back later, so the manager is held by a QPointer. If
            // it was destroyed, the callback does nothing.
            QPointer<BuildManager> self(&manager);
            decks->clearSnapshotReferences([self, decks, failed, done](Expected<void, QString> rewritten) {
                if (!self)
                    return;
                if (!rewritten)
                    decks->notify(failed + rewritten.error(), snapshotNoticeShown);
                else
                    decks->notify(
                        QStringLiteral("Build Undo history cleared. Your workspace files are unchanged."),
                        snapshotNoticeShown);
                done(*self);
            });
        };
    });
}

} // namespace qh
