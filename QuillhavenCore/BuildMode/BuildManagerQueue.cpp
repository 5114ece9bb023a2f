// BuildManager's members for the queue: enqueueing, starting, stopping and withdrawing runs.
#include "BuildMode/BuildManager.h"
#include "BuildMode/WorkspaceAccess.h"
#include "Support/Text.h"

namespace qh {

namespace {

// Both paths already canonical: the same, one inside the other, or either the root.
bool canonicalOverlap(const QString& a, const QString& b)
{
    // The root overlaps everything.
    if (a == u"/" || b == u"/" || a == b)
        return true;
    const auto inside = [](const QString& inner, const QString& outer) {
        // Requiring a '/' right after the prefix keeps /a/bc from counting as inside /a/b.
        return inner.size() > outer.size() && inner.startsWith(outer) && inner.at(outer.size()) == u'/';
    };
    return inside(a, b) || inside(b, a);
}

// Whether a run in the canonical folder must wait: a clearing, an undo, redo or keep
// there, or a running build in an overlapping folder.
bool busyAt(const QString& canonical, bool cleaning, const QSet<QString>& undoFolders,
    const std::map<QUuid, LiveBuild>& live, const QHash<QUuid, QString>& canonicalOf)
{
    if (cleaning)
        return true;
    for (const QString& undoing : undoFolders)
        if (canonicalOverlap(undoing, canonical))
            return true;
    // Only running builds block; queued ones do not, so a newly enqueued run never blocks itself.
    for (const auto& entry : live)
        if (entry.second.run.status == BuildRun::Status::Running
            && canonicalOverlap(canonicalOf.value(entry.first), canonical))
            return true;
    return false;
}

} // namespace

bool BuildManager::isBusy(const QString& folder) const
{
    return busyAt(
        WorkspaceAccess::canonical(folder), m_cleaningSnapshots, m_undoFolders, m_live, m_canonical);
}

// Ignored during shutdown and for a card already live. It reuses a template run if given,
// otherwise makes a queued one, and stores the canonical folder once. It then waits if the folder
// is busy and starts at once if not.
void BuildManager::enqueue(Job job)
{
    if (m_shuttingDown || m_live.contains(job.cardID))
        return;
    LiveBuild build;
    build.id = job.cardID;
    build.projectID = job.projectID;
    build.deckName = job.deckName;
    build.label = job.label;
    build.run = job.templateRun.value_or(BuildRun::make(job.agent, job.folder, job.instruction,
        BuildRun::Status::Queued, m_services.clock->now(), job.resume, job.model, job.access));
    m_canonical.insert(job.cardID, WorkspaceAccess::canonical(build.run.folder));
    m_enqueued.insert(job.cardID, job);
    m_live.emplace(job.cardID, std::move(build));
    changed(job.cardID);
    if (isBusy(job.folder)) {
        m_waiting.append(job);
        explainWait(job);
    } else {
        start(job);
    }
}

// Names the first running build in an overlapping folder as the blocker. Without one, it tells an
// undo there apart from other reasons the folder is busy.
void BuildManager::explainWait(const Job& job)
{
    const auto found = m_live.find(job.cardID);
    if (found == m_live.end())
        return;
    LiveBuild& build = found->second;
    const QString canonical = m_canonical.value(job.cardID);
    const LiveBuild* blocker = nullptr;
    for (const auto& entry : m_live)
        if (entry.first != job.cardID && entry.second.run.status == BuildRun::Status::Running
            && canonicalOverlap(m_canonical.value(entry.first), canonical)) {
            blocker = &entry.second;
            break;
        }
    if (blocker) {
        build.waitingOn = blocker->id;
        // The blocker's label is clipped to keep the message short.
        build.activity = QStringLiteral("Waiting for “") + Text::clip(blocker->label, 8)
            + QStringLiteral(
                "” to finish. Runs in the same folder take turns, so they never change the same files "
                "at once");
    } else {
        build.waitingOn.reset();
        const bool undoing = std::any_of(m_undoFolders.begin(), m_undoFolders.end(),
            [&](const QString& folder) { return canonicalOverlap(folder, canonical); });
        build.activity = undoing ? QStringLiteral("Waiting for an undo in this folder to finish")
                                 : QStringLiteral("Waiting for the folder to be free");
    }
    changed(job.cardID);
}

void BuildManager::start(const Job& job)
{
    const auto found = m_live.find(job.cardID);
    if (found == m_live.end())
        return;
    LiveBuild& build = found->second;
    // Tools are prepared for every agent but Gemini when a tool service exists.
    if (job.agent != AgentKind::Gemini && m_services.tools)
        m_services.tools->prepare();
    build.run.status = BuildRun::Status::Running;
    build.run.startedAt = m_services.clock->now();
    build.activity = QStringLiteral("Getting ready");
    changed(job.cardID);
    const QDateTime startedAt = build.run.startedAt;
    write(job.projectID, job.cardID, false, false, false, [startedAt](Card& card) {
        if (card.build) {
            card.build->status = BuildRun::Status::Running;
            card.build->startedAt = startedAt;
        }
    });
    std::shared_ptr<const Snapshots> snapshots = m_services.snapshots;
    // The change stamp and, for a git folder within the file and byte limits, a snapshot are taken
    // off the GUI thread. If the snapshot fails, before stays empty.
    offThread([job, snapshots]() -> std::function<void(BuildManager&)> {
        const std::optional<QString> stamp = WorkspaceAccess::changeStamp(job.folder);
        std::optional<QString> before;
        if (snapshots && snapshots->git()
            && Snapshots::isReasonable(job.folder, snapshotMaxFiles, snapshotMaxBytes)) {
            const Snapshots::Result<QString> taken = snapshots->snapshot(job.folder);
            if (taken)
                before = *taken;
        }
        // Back on the manager, the stamp is stored only if the run is still live, while launch is
        // called either way and checks liveness itself.
        return [job, stamp, before](BuildManager& manager) {
            const auto live = manager.m_live.find(job.cardID);
            if (live != manager.m_live.end())
                live->second.originalStamp = stamp;
            manager.launch(job, before);
        };
    });
}

void BuildManager::startWaiting()
{
    if (m_shuttingDown)
        return;
    // One pass in arrival order: a start only makes folders busier, so a job passed over
    // stays behind. Each job's folder was made canonical when it was enqueued.
    for (qsizetype i = 0; i < m_waiting.size();) {
        if (busyAt(m_canonical.value(m_waiting.at(i).cardID), m_cleaningSnapshots, m_undoFolders, m_live,
                m_canonical)) {
            ++i;
            continue;
        }
        const Job job = m_waiting.takeAt(i);
        start(job);
    }
    // Jobs still waiting get their message refreshed, since blockers may have changed.
    for (const Job& job : std::as_const(m_waiting))
        explainWait(job);
}

void BuildManager::stop(const QUuid& cardID)
{
    const auto found = m_live.find(cardID);
    if (found == m_live.end())
        return;
    LiveBuild& build = found->second;
    const auto queued = std::find_if(
        m_waiting.begin(), m_waiting.end(), [&](const Job& job) { return job.cardID == cardID; });
    // A job still waiting completes right away as stopped, with no process to end.
    if (queued != m_waiting.end()) {
        const Job job = *queued;
        m_waiting.erase(queued);
        build.run.status = BuildRun::Status::Stopped;
        BuildRun run = build.run;
        run.endedAt = m_services.clock->now();
        complete(cardID, job, run, build.label, QStringLiteral("Stopped before it started."), {}, false);
        return;
    }
    // A started run is only asked to stop. Its tools are unregistered and its process, if any, is
    // stopped.
    build.stopRequested = true;
    build.activity = QStringLiteral("Stopping");
    changed(cardID);
    if (m_services.tools)
        m_services.tools->unregisterRun(cardID);
    if (const auto process = m_processes.value(cardID))
        process->stop();
}

// Only a waiting job can be withdrawn. All its records are dropped and it is returned, while a
// running or unknown card gives nullopt.
std::optional<BuildManager::Job> BuildManager::withdraw(const QUuid& cardID)
{
    const auto queued = std::find_if(
        m_waiting.begin(), m_waiting.end(), [&](const Job& job) { return job.cardID == cardID; });
    if (queued == m_waiting.end())
        return std::nullopt;
    Job job = *queued;
    m_waiting.erase(queued);
    m_live.erase(cardID);
    m_canonical.remove(cardID);
    m_enqueued.remove(cardID);
    changed(cardID);
    return job;
}

} // namespace qh
