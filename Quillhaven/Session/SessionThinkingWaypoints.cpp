// SessionThinking's members for the Waypoints page: the deck's thinking saved at a card with
// a snapshot of its folder, and opened again as a separate deck (WaypointFolder copies and
// restores the files).
#include "Session/SessionThinking.h"

#include "BuildMode/Snapshots.h"
#include "Context/ContextCompiler.h"
#include "Session/BuildCommands.h"
#include "Session/DealingState.h"
#include "Session/ProjectSession.h"
#include "Session/RunningBuild.h"
#include "Session/SessionHost.h"
#include "Session/SessionNavigator.h"
#include "Session/SessionSeams.h"
#include "Session/WaypointFolder.h"
#include "Support/SessionClock.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>

namespace qh {

// Waypoints: the deck's thinking saved at a card with a snapshot of its folder, and opened
// again as a separate deck, the files restored into a copy of the folder on request.

void SessionThinking::captureWaypoint(const QString& typedName)
{
    // A silent no-op without a panel card or while a step runs.
    const std::optional<Card> card = harnessCard();
    if (!card || m_seams.dealingState().harnessBusy())
        return;
    // A copy taken now, so later edits don't reach the saved thinking.
    const Project frozen = m_seams.project();
    const std::optional<QString> folder = WaypointFolder::of(*card, frozen);
    if (folder) {
        // Resolved paths are compared, so two spellings of the same folder match. This error comes
        // before the step begins, so busy is never set.
        const QString mine = WaypointFolder::resolved(*folder);
        const BuildCommands* builds = m_seams.builds();
        for (const RunningBuild& build : builds ? builds->runningBuilds() : QList<RunningBuild> {}) {
            if (!build.folder.isEmpty() && WaypointFolder::resolved(build.folder) == mine) {
                m_seams.dealingState().setHarnessError(
                    QStringLiteral("Wait for work in this folder to finish before saving a waypoint."));
                return;
            }
        }
    }
    // The step begins only after every check passed.
    const CancellationToken token = beginHarnessStep();
    const QString trimmed = typedName.trimmed();
    const QString name = trimmed.isEmpty() ? card->title : trimmed;
    // Without snapshots, or without a folder, no snapshot is taken and the waypoint keeps thinking
    // only.
    const std::shared_ptr<const Snapshots> snapshots
        = m_seams.builds() ? m_seams.builds()->workspaceSnapshots() : nullptr;
    const QUuid cardID = card->id;
    runHarnessStep(token,
        [snapshots, folder, frozen, cardID, name](
            const CancellationToken&) -> std::function<void(SessionThinking&)> {
            std::optional<QString> snapshotID;
            if (folder && snapshots) {
                // A failed snapshot saves nothing: busy is cleared and the error line shown.
                const Snapshots::Result<QString> taken = snapshots->snapshot(*folder);
                if (!taken) {
                    const QString message = taken.error().message();
                    return [message](SessionThinking& self) {
                        self.m_seams.dealingState().setHarnessBusy(false);
                        self.m_seams.dealingState().setHarnessError(
                            QStringLiteral("Couldn't save the waypoint: ") + message);
                    };
                }
                snapshotID = *taken;
            }
            ContextRequest request;
            request.operation = ContextOperation::Waypoint;
            request.cardID = cardID;
            // The context budget for the waypoint's summary.
            request.budget = 8000;
            // Compiled from the frozen copy, the same deck the state is captured from.
            const QString summary = ContextCompiler::compile(frozen, request).text;
            // Without a snapshot the state keeps the deck's workspace as its folder.
            WaypointState state
                = WaypointState::capture(frozen, snapshotID, snapshotID ? folder : std::nullopt);
            return [state = std::move(state), summary, cardID, name, snapshotID](SessionThinking& self) {
                // The waypoint's id and time are made on the GUI thread, when the answer lands.
                const Waypoint waypoint { QUuid::createUuid(), name, cardID, state,
                    self.m_seams.clock().now(), summary };
                self.m_seams.change(QStringLiteral("Save Waypoint"), [&](Project& deck) {
                    // waypoints is optional; an absent list starts empty.
                    QList<Waypoint> list = deck.waypoints.value_or(QList<Waypoint> {});
                    list.append(waypoint);
                    deck.waypoints = std::move(list);
                });
                self.m_seams.dealingState().setHarnessBusy(false);
                self.m_seams.notify(snapshotID
                        ? QStringLiteral("Waypoint saved with its thinking and workspace.")
                        : QStringLiteral("Waypoint saved with its thinking and decisions."));
            };
        });
}

// A silent no-op when no waypoint has that id or a step is running.
void SessionThinking::continueFromWaypoint(const QUuid& waypointID, bool restoreWorkspace)
{
    std::optional<Waypoint> found;
    for (const Waypoint& waypoint : m_seams.project().waypoints.value_or(QList<Waypoint> {})) {
        if (waypoint.id == waypointID) {
            found = waypoint;
            break;
        }
    }
    if (!found || m_seams.dealingState().harnessBusy())
        return;
    const Project from = m_seams.project();
    const Waypoint waypoint = *found;
    const std::shared_ptr<const Snapshots> snapshots
        = m_seams.builds() ? m_seams.builds()->workspaceSnapshots() : nullptr;
    const QDateTime now = m_seams.clock().now();
    // A fresh folder name under the variations folder; nothing is created there unless a restore
    // is asked for and can run.
    const QString destination
        = QDir(m_seams.host().variationsFolder())
              .filePath(QStringLiteral("waypoint-") + QUuid::createUuid().toString(QUuid::WithoutBraces));
    const CancellationToken token = beginHarnessStep();
    runHarnessStep(token,
        [from, waypoint, snapshots, now, restoreWorkspace, destination](
            const CancellationToken&) -> std::function<void(SessionThinking&)> {
            const WaypointState& state = waypoint.state;
            std::optional<QString> restored;
            // Files come back only when asked and when the waypoint has both a folder and a
            // snapshot; otherwise restored stays none and the new deck has no workspace.
            if (restoreWorkspace && state.folder && state.workspaceSnapshotID) {
                const auto failed = [](const QString& reason) {
                    return [reason](SessionThinking& self) {
                        self.m_seams.dealingState().setHarnessBusy(false);
                        self.m_seams.dealingState().setHarnessError(
                            QStringLiteral("Couldn't return to the waypoint: ") + reason);
                    };
                };
                const QString& folder = *state.folder;
                const QString& id = *state.workspaceSnapshotID;
                // A snapshot no longer held is reported with the expired failure's message.
                if (!snapshots || !snapshots->contains(id, folder))
                    return failed(Snapshots::Failure::expired().message());
                // A variations folder that can't be found leaves nothing to copy into.
                restored = QFileInfo(destination).isAbsolute() ? WaypointFolder::copy(folder, destination)
                                                               : std::nullopt;
                // A failed restore removes the copied folder, so no half-restored files stay
                // behind.
                if (restored && !snapshots->restore(folder, id, *restored)) {
                    QDir(destination).removeRecursively();
                    restored.reset();
                }
                if (!restored)
                    return failed(
                        QStringLiteral("Couldn't restore the workspace. The original folder is unchanged."));
            }
            Project deck = WaypointFolder::returnedDeck(from, waypoint, now);
            // Overwrites whatever returnedDeck set: the restored folder, or none.
            deck.workspace = restored;
            std::optional<qint64> serial;
            // The waypoint's card is found in the opened deck by its serial, read from the saved
            // state.
            if (const Card* saved = state.cards.find(waypoint.cardID))
                serial = saved->serial;
            const bool withFiles = restored.has_value();
            return [deck = std::move(deck), serial, withFiles](SessionThinking& self) {
                self.m_seams.dealingState().setHarnessBusy(false);
                // Opening the new deck leaves this one: once it opened, nothing of this one
                // is touched.
                const QPointer<QObject> alive(self.m_seams.open().lifetime());
                DealingState* state = &self.m_seams.dealingState();
                self.m_seams.host().openProject(
                    deck, [alive, state, serial, withFiles](ProjectSession* next) {
                        // A failed open keeps the current deck; the error shows only if that
                        // session still lives.
                        if (!next) {
                            if (alive)
                                state->setHarnessError(QStringLiteral(
                                    "Couldn't open the restored path. Your current deck remains open."));
                            return;
                        }
                        if (serial) {
                            for (const Card& card : next->project().sortedCards()) {
                                if (card.serial == *serial) {
                                    next->navigator().reveal(card.id, true);
                                    break;
                                }
                            }
                        }
                        // The notice tells whether files were restored into a separate folder.
                        next->notify(withFiles
                                ? QStringLiteral(
                                    "Returned to the saved thinking and files in a separate folder.")
                                : QStringLiteral("Returned to the saved thinking in a new deck."));
                    });
            };
        });
}

} // namespace qh
