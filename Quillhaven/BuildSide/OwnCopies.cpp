/*
 * Gives a deck path its own copy of the workspace folder and restarts a queued run there.
 * runInOwnCopy withdraws the waiting run from the manager and removes its card in one undoable
 * deck change. When the parent path splits off the main line, it then requests the build again
 * through startInOwnCopy. makeOwnCopy copies on the task runner and puts the copy back to the
 * path's fork point when snapshots allow. It calls back on the GUI thread while the session and
 * this object live.
 */
#include "BuildSide/OwnCopies.h"

#include "BuildMode/BuildManager.h"
#include "BuildMode/Snapshots.h"
#include "BuildSide/BuildSideKey.h"
#include "BuildSide/CopyNotice.h"
#include "Model/BuildPaths.h"
#include "Session/ProjectSession.h"
#include "Session/SessionHost.h"
#include "Support/TaskRunner.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMetaObject>
#include <QPointer>
#include <QStandardPaths>

namespace qh {

OwnCopies::OwnCopies(BuildManager& manager, BuildRequests& requests, TaskRunner& runner)
    : m_manager(manager)
    , m_requests(requests)
    , m_runner(runner)
{
}

QString OwnCopies::givingText(const QString& folder)
{
    return QStringLiteral("Giving this path its own copy of “")
        + QFileInfo(QDir::cleanPath(folder)).fileName() + QStringLiteral("”…");
}

QString OwnCopies::couldntCopyText()
{
    return QStringLiteral("Couldn't copy the folder for this path.");
}

QString OwnCopies::notPutBackText()
{
    return QStringLiteral(
        "The copy may still hold some changes from the other path: its snapshots weren't available.");
}

QString OwnCopies::undoName()
{
    return QStringLiteral("Run in Its Own Copy");
}

QString OwnCopies::variationsFolder(const SessionHost& host)
{
    const QString beside = host.variationsFolder();
    if (!beside.isEmpty())
        return beside;
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
        .filePath(QStringLiteral("Variations"));
}

QString OwnCopies::shortName(const QUuid& id)
{
    // E.g. 3fa85f64-5717-4562-b3fc-2c963f66afa6 gives "3FA85F64".
    return id.toString(QUuid::WithoutBraces).toUpper().left(8);
}

Expected<QString, FolderCopy::Failure> OwnCopies::cloneFolder(const QString& folder, const QString& into,
    const std::optional<Restore>& restore, const CancellationToken& stop, const FolderCopy::Report& report)
{
    // A failed or stopped copy passes its failure through as is.
    const auto copied = FolderCopy::copy(folder, into, stop, report);
    if (!copied)
        return Unexpected(copied.error());
    // Asking for a restore with no store counts as a failed restore, and the half-made copy is
    // removed.
    if (restore
        && (!restore->store || !restore->store->restore(restore->main, restore->snapshot, copied->folder))) {
        FolderCopy::remove(copied->folder);
        return Unexpected(FolderCopy::Failure::Failed);
    }
    return copied->folder;
}

void OwnCopies::makeOwnCopy(ProjectSession& session, const QString& folder, const QUuid& from, Then then)
{
    // Read on the GUI thread before the copy starts: the work lambda gets only values and the
    // shared snapshot store.
    const std::optional<QString> forkPoint = BuildPaths::forkPoint(session.project(), from);
    const std::shared_ptr<const Snapshots> snapshots = m_manager.snapshots();
    const QString target = QDir(variationsFolder(session.host()))
                               .filePath(QStringLiteral("path-") + shortName(QUuid::createUuid()));
    // Constructing the notice shows the giving text now; the copies of it captured below share its
    // state.
    const CopyNotice notice(session, givingText(folder));
    QPointer<ProjectSession> held(&session);
    // Lets the reply notice that this object was destroyed before the copy ended.
    QPointer<QObject> life(&m_life);
    // Delivered to the application, not to this object: the notice ends even when the
    // copies went first.
    m_runner.runFor(
        QCoreApplication::instance(),
        [folder, target, forkPoint, snapshots, notice] {
            // Copied without a restore here, so a failed fork-point restore next doesn't throw the
            // copy away.
            auto copied = cloneFolder(folder, target, std::nullopt, notice.stop(), notice.report());
            // A copy that couldn't be put back still serves: the agent is told.
            const bool restored
                = copied && forkPoint && snapshots && snapshots->restore(folder, *forkPoint, *copied);
            if (!copied)
                FolderCopy::remove(target);
            return std::make_pair(std::move(copied), restored);
        },
        [held, life, notice, then = std::move(then)](const auto& made) {
            const auto& [copied, restored] = made;
            // Finished before the liveness checks, so the progress notice goes even when nothing
            // else happens.
            notice.finish();
            if (!life || !held || held->isDiscarded())
                return;
            if (!copied) {
                // A Stop from the notice ends as Stopped and gets its own text; every other
                // failure gets the generic one.
                held->notify(copied.error() == FolderCopy::Failure::Stopped ? CopyNotice::stoppedText()
                                                                            : couldntCopyText());
                return;
            }
            then(*held, *copied, restored);
        });
}

void OwnCopies::startInOwnCopy(ProjectSession& session, BuildRequests::Request request, const QString& folder)
{
    const QUuid from = request.from;
    makeOwnCopy(session, folder, from,
        [this, request = std::move(request), folder](
            ProjectSession& held, const QString& copy, bool restored) mutable {
            // The agent's extra text becomes the variant's brief line, then the not-put-back
            // warning when needed, then any extra the request already had, one per line.
            const BuildVariant variant = BuildVariant::ownCopy(folder);
            QStringList lines { variant.briefLine() };
            if (!restored)
                lines.append(notPutBackText());
            if (request.extra && !request.extra->isEmpty())
                lines.append(*request.extra);
            request.extra = lines.join(u'\n');
            // The run starts fresh in the copy: no resume is carried over.
            request.resume.reset();
            request.folder = copy;
            request.variant = variant;
            m_requests.startBuild(held, std::move(request));
        });
}

bool OwnCopies::couldRunInOwnCopy(const ProjectSession& session, const QUuid& cardID) const
{
    const Project& deck = session.project();
    const Card* card = deck.cards.find(cardID);
    // A card with no parent, no run, or a run that isn't queued can't move.
    if (!card || !card->parentID || !card->build || card->build->status != BuildRun::Status::Queued)
        return false;
    const LiveBuild* live = m_manager.live(cardID);
    return live && live->waitingOn && waitsOnAnotherPath(deck, *card, *live->waitingOn);
}

bool OwnCopies::waitsOnAnotherPath(const Project& deck, const Card& card, const QUuid& waitingOn)
{
    if (!card.parentID || !card.build || card.build->status != BuildRun::Status::Queued)
        return false;
    // Waiting behind its own path's run is building on top of it, not beside it.
    if (waitingOn == *card.parentID)
        return false;
    // E.g. path root→A→B, with the card under B waiting on A's run: A is above it, so the result
    // is false.
    for (const Card& above : deck.path(*card.parentID))
        if (above.id == waitingOn)
            return false;
    return true;
}

void OwnCopies::runInOwnCopy(ProjectSession& session, const QUuid& cardID)
{
    const Card* found = session.project().cards.find(cardID);
    if (!found || !found->parentID)
        return;
    // Copied because the deck change below removes the card that `found` points into.
    const Card card = *found;
    const std::optional<BuildManager::Job> job = m_manager.withdraw(cardID);
    // The withdraw comes before the deck change, so a run the manager won't give back leaves the
    // deck untouched.
    if (!job)
        return;
    const QUuid parentID = *card.parentID;
    // One undoable step named by undoName: the card goes, and the parent's door that led to it is
    // unhooked so the new request can go through it again.
    BuildSideKey::writes(session).changeDeck(undoName(), [&](Project& deck) {
        deck.cards.remove(cardID);
        if (card.viaDoorID)
            deck.cards.update(parentID, [&](Card& parent) {
                for (Door& door : parent.doors)
                    if (door.id == *card.viaDoorID)
                        door.targetID.reset();
            });
    });
    BuildRequests::Request request;
    request.instruction = job->instruction;
    request.label = card.title;
    request.from = parentID;
    request.via = card.viaDoorID;
    // The run's attached text rides along as extra, after the brief lines in startInOwnCopy.
    if (card.build)
        request.extra = card.build->attached;
    const Project& deck = session.project();
    // Off the main line the run gets its own copy; on it, it queues in the folder again.
    if (BuildPaths::splits(deck, parentID) && deck.workspace && !deck.workspace->isEmpty())
        startInOwnCopy(session, std::move(request), *deck.workspace);
    else
        m_requests.startBuild(session, std::move(request));
}

} // namespace qh
