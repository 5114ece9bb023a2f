/*
 * Saves waypoints and opens them again as new decks. captureWaypoint checks that there is a
 * harness card and that no running build uses its folder. Its harness step snapshots the folder
 * and compiles a summary, then returns a closure that appends the waypoint to the session's deck.
 * continueFromWaypoint's step can clone the saved folder under the variations folder and restore
 * the snapshot into that copy. It then builds a re-identified deck and opens it through the host,
 * revealing the waypoint's card by serial. Each returned closure clears the harness-busy flag
 * before anything else.
 */
#include "Session/ProjectSession.h"

#include "BuildMode/Snapshots.h"
#include "Context/ContextCompiler.h"
#include "Store/Exchange.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

namespace qh {

// Waypoints: the deck's thinking saved at a card with a snapshot of its folder, and opened
// again as a separate deck, the files restored into a copy of the folder on request.

namespace {

// The folder's path with links resolved, so that two ways to one folder compare equal.
QString resolvedFolder(const QString& path)
{
    // canonicalFilePath is empty for a path that does not exist, so the cleaned absolute path is
    // used as the fallback.
    const QFileInfo info(QDir::cleanPath(QDir(path).absolutePath()));
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

// The folder a waypoint at this card keeps: the card's run folder, else the workspace.
std::optional<QString> waypointFolder(const Card& card, const Project& deck)
{
    // A build folder takes precedence over the deck's workspace, and an empty string in either
    // counts as no folder.
    if (card.build && !card.build->folder.isEmpty())
        return card.build->folder;
    if (deck.workspace && !deck.workspace->isEmpty())
        return deck.workspace;
    return std::nullopt;
}

// The deck a waypoint returns to: its thinking under fresh identities, in a new deck
// named after both, whose build paths get their own copy of the folder.
Project returnedDeck(const Project& from, const Waypoint& waypoint, const QDateTime& now)
{
    Project deck
        = Project::create(QUuid::createUuid(), from.name + QStringLiteral(" · ") + waypoint.name, now);
    const WaypointState& state = waypoint.state;
    deck.cards = state.cards;
    deck.links = state.links;
    deck.constraints = state.constraints;
    deck.landings = state.landings;
    deck.goal = state.goal;
    deck.comparisons = state.comparisons;
    // nextSerial goes one past the highest serial among the saved cards. Serials 3 and 7 give 8,
    // and no cards at all give 1.
    qint64 highest = 0;
    for (const Card& card : state.cards)
        highest = std::max(highest, card.serial);
    deck.nextSerial = highest + 1;
    deck.dealerID = from.dealerID;
    deck = Exchange::reidentified(deck);
    // The copied workspace is cleared; continueFromWaypoint sets it to the restored copy, or
    // leaves none.
    deck.workspace = std::nullopt;
    deck.buildAgent = from.buildAgent;
    deck.buildPaths = QStringLiteral("copy");
    return deck;
}

// One file cloned copy-on-write where the file system shares blocks, else copied whole.
bool cloneWaypointFile(const std::filesystem::path& from, const std::filesystem::path& to)
{
    // The target is created with O_EXCL, so an existing file is never overwritten. If the clone
    // fails, the empty target is removed and the code falls through to copy_file, which also
    // refuses an existing target under its default options.
    const int source = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (source >= 0) {
        const int target = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        const bool cloned = target >= 0 && ::ioctl(target, FICLONE, source) == 0;
        if (target >= 0)
            ::close(target);
        ::close(source);
        if (target >= 0 && !cloned)
            std::filesystem::remove(to);
        if (cloned) {
            std::error_code error;
            // The cloned file was created with mode 0600, so the source's permissions are applied
            // afterwards. A failure here counts as a failed copy.
            std::filesystem::permissions(to, std::filesystem::status(from).permissions(), error);
            return !error;
        }
    }
    std::error_code error;
    // This also serves as the whole path when the source could not be opened for cloning.
    return std::filesystem::copy_file(from, to, error) && !error;
}

// A copy of the folder as a folder of the same name inside `into`: links stay links and
// are never followed out of the folder. The saved folder itself is only read. A copy that
// can't be finished is removed.
std::optional<QString> cloneWaypointFolder(const QString& folder, const QString& into)
{
    namespace fs = std::filesystem;
    // The copy takes the folder's last name inside `into`. For example, folder "/work/app/" with
    // into "/v/x" gives "/v/x/app".
    const fs::path source = fs::path(QDir::cleanPath(folder).toStdString());
    const fs::path copy
        = fs::path(QDir(into).filePath(QFileInfo(QDir::cleanPath(folder)).fileName()).toStdString());
    std::error_code error;
    // symlink_status refuses a source that is itself a link. create_directories returns false when
    // the copy already exists, so nothing is ever merged into an existing folder.
    if (!fs::is_directory(fs::symlink_status(source, error)) || !fs::create_directories(copy, error)) {
        return std::nullopt;
    }
    bool whole = true;
    // Every step reports through `error` instead of throwing, and the loop stops at the first
    // failure. The iterator's default options never descend into linked directories.
    for (auto it = fs::recursive_directory_iterator(source, error); whole && !error && it != fs::end(it);
         it.increment(error)) {
        // Each entry keeps its path relative to the source, so the tree is mirrored below the
        // copy.
        const fs::path target = copy / fs::relative(it->path(), source, error);
        const fs::file_status status = it->symlink_status(error);
        if (error)
            break;
        if (fs::is_symlink(status))
            fs::copy_symlink(it->path(), target, error);
        else if (fs::is_directory(status))
            fs::create_directory(target, error);
        else if (fs::is_regular_file(status))
            whole = cloneWaypointFile(it->path(), target);
        // Sockets, pipes and devices are not workspace files; they are left out.
        whole = whole && !error;
    }
    // Any failure, whether from the walk itself or from one entry, removes the partial copy.
    if (!whole || error) {
        fs::remove_all(copy, error);
        return std::nullopt;
    }
    return QString::fromStdString(copy.string());
}

} // namespace

// Nothing happens without a harness card or while a harness step is already running.
void ProjectSession::captureWaypoint(const QString& typedName)
{
    const std::optional<Card> card = harnessCard();
    if (!card || m_dealingState.harnessBusy())
        return;
    // The deck is frozen here so the background step summarises and captures it as it was when the
    // command came, whatever edits follow.
    const Project frozen = m_project;
    const std::optional<QString> folder = waypointFolder(*card, frozen);
    if (folder) {
        const QString mine = resolvedFolder(*folder);
        // Folders are compared after resolving links, so two spellings of one folder match, and
        // any running build in that folder blocks the save with an error.
        for (const RunningBuild& build : m_host.runningBuilds()) {
            if (!build.folder.isEmpty() && resolvedFolder(build.folder) == mine) {
                m_dealingState.setHarnessError(
                    QStringLiteral("Wait for work in this folder to finish before saving a waypoint."));
                return;
            }
        }
    }
    const CancellationToken token = beginHarnessStep();
    const QString trimmed = typedName.trimmed();
    // A blank or whitespace-only name falls back to the card's title.
    const QString name = trimmed.isEmpty() ? card->title : trimmed;
    const std::shared_ptr<const Snapshots> snapshots = m_host.workspaceSnapshots();
    const QUuid cardID = card->id;
    runHarnessStep(token,
        [snapshots, folder, frozen, cardID, name](
            const CancellationToken&) -> std::function<void(ProjectSession&)> {
            std::optional<QString> snapshotID;
            // Without a folder or a snapshot service, the waypoint keeps only the thinking. A
            // failed snapshot returns an error closure and saves no waypoint at all.
            if (folder && snapshots) {
                const Snapshots::Result<QString> taken = snapshots->snapshot(*folder);
                if (!taken) {
                    const QString message = taken.error().message();
                    return [message](ProjectSession& session) {
                        session.m_dealingState.setHarnessBusy(false);
                        session.m_dealingState.setHarnessError(
                            QStringLiteral("Couldn't save the waypoint: ") + message);
                    };
                }
                snapshotID = *taken;
            }
            ContextRequest request;
            request.operation = ContextOperation::Waypoint;
            request.cardID = cardID;
            request.budget = 8000;
            const QString summary = ContextCompiler::compile(frozen, request).text;
            // Without a snapshot the state keeps the deck's workspace as its folder.
            WaypointState state
                = WaypointState::capture(frozen, snapshotID, snapshotID ? folder : std::nullopt);
            // This closure runs on the session. The waypoint gets a new id and the session clock's
            // time, and is appended through change with its label.
            return [state = std::move(state), summary, cardID, name, snapshotID](ProjectSession& session) {
                const Waypoint waypoint { QUuid::createUuid(), name, cardID, state, session.m_clock.now(),
                    summary };
                session.change(QStringLiteral("Save Waypoint"), [&](Project& deck) {
                    // A deck with no waypoint list yet starts from an empty one.
                    QList<Waypoint> list = deck.waypoints.value_or(QList<Waypoint> {});
                    list.append(waypoint);
                    deck.waypoints = std::move(list);
                });
                session.m_dealingState.setHarnessBusy(false);
                session.notify(snapshotID
                        ? QStringLiteral("Waypoint saved with its thinking and workspace.")
                        : QStringLiteral("Waypoint saved with its thinking and decisions."));
            };
        });
}

// An unknown waypoint id, or a harness step already running, makes this a no-op.
void ProjectSession::continueFromWaypoint(const QUuid& waypointID, bool restoreWorkspace)
{
    std::optional<Waypoint> found;
    for (const Waypoint& waypoint : m_project.waypoints.value_or(QList<Waypoint> {})) {
        if (waypoint.id == waypointID) {
            found = waypoint;
            break;
        }
    }
    if (!found || m_dealingState.harnessBusy())
        return;
    const Project from = m_project;
    const Waypoint waypoint = *found;
    const std::shared_ptr<const Snapshots> snapshots = m_host.workspaceSnapshots();
    const QDateTime now = m_clock.now();
    // Each call gets its own destination folder, "waypoint-" plus a braceless UUID inside the
    // variations folder, so returns never collide.
    const QString destination
        = QDir(m_host.variationsFolder())
              .filePath(QStringLiteral("waypoint-") + QUuid::createUuid().toString(QUuid::WithoutBraces));
    const CancellationToken token = beginHarnessStep();
    runHarnessStep(token,
        [from, waypoint, snapshots, now, restoreWorkspace, destination](
            const CancellationToken&) -> std::function<void(ProjectSession&)> {
            const WaypointState& state = waypoint.state;
            std::optional<QString> restored;
            // Files come back only when asked for and only when the waypoint holds both a folder
            // and a snapshot id. Otherwise the new deck has no workspace.
            if (restoreWorkspace && state.folder && state.workspaceSnapshotID) {
                const auto failed = [](const QString& reason) {
                    return [reason](ProjectSession& session) {
                        session.m_dealingState.setHarnessBusy(false);
                        session.m_dealingState.setHarnessError(
                            QStringLiteral("Couldn't return to the waypoint: ") + reason);
                    };
                };
                const QString& folder = *state.folder;
                const QString& id = *state.workspaceSnapshotID;
                // A snapshot the service no longer holds is reported as expired, before any
                // copying starts.
                if (!snapshots || !snapshots->contains(id, folder))
                    return failed(Snapshots::Failure::expired().message());
                // A variations folder that can't be found leaves nothing to copy into.
                restored = QFileInfo(destination).isAbsolute() ? cloneWaypointFolder(folder, destination)
                                                               : std::nullopt;
                // The snapshot is restored into the clone, and the saved folder is only ever read.
                // If the restore fails, the whole destination is removed.
                if (restored && !snapshots->restore(folder, id, *restored)) {
                    QDir(destination).removeRecursively();
                    restored.reset();
                }
                if (!restored)
                    return failed(
                        QStringLiteral("Couldn't restore the workspace. The original folder is unchanged."));
            }
            Project deck = returnedDeck(from, waypoint, now);
            deck.workspace = restored;
            std::optional<qint64> serial;
            // The card is tracked by serial because the new deck's cards carry fresh ids. A card
            // absent from the saved state leaves nothing to reveal.
            if (const Card* saved = state.cards.find(waypoint.cardID))
                serial = saved->serial;
            const bool withFiles = restored.has_value();
            return [deck = std::move(deck), serial, withFiles](ProjectSession& session) {
                session.m_dealingState.setHarnessBusy(false);
                // Opening the new deck leaves this one: once it opened, nothing of this one
                // is touched.
                const QPointer<ProjectSession> from(&session);
                // openProject hands over null on failure. The error then goes to the old session,
                // but only if it still exists.
                session.m_host.openProject(deck, [from, serial, withFiles](ProjectSession* next) {
                    if (!next) {
                        if (from)
                            from->m_dealingState.setHarnessError(QStringLiteral(
                                "Couldn't open the restored path. Your current deck remains open."));
                        return;
                    }
                    if (serial) {
                        // The first card in sorted order whose serial matches is revealed.
                        for (const Card& card : next->project().sortedCards()) {
                            if (card.serial == *serial) {
                                next->reveal(card.id, true);
                                break;
                            }
                        }
                    }
                    next->notify(withFiles
                            ? QStringLiteral("Returned to the saved thinking and files in a separate folder.")
                            : QStringLiteral("Returned to the saved thinking in a new deck."));
                });
            };
        });
}

} // namespace qh
