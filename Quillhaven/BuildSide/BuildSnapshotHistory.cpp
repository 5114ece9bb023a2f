/*
 * Adapts the build manager to the app's snapshot history. Clearing, and whether a clearing may
 * happen, are asked of the manager; whether history is kept is read from the snapshot store's git
 * state. Both manager signals re-emit changed, so views ask again.
 */
#include "BuildSide/BuildSnapshotHistory.h"

#include "BuildMode/BuildManager.h"
#include "BuildMode/Snapshots.h"

namespace qh {

BuildSnapshotHistory::BuildSnapshotHistory(
    BuildManager& manager, std::shared_ptr<const Snapshots> snapshots, QObject* parent)
    : SnapshotHistory(parent)
    , m_manager(manager)
    , m_snapshots(std::move(snapshots))
{
    connect(&manager, &BuildManager::liveChanged, this, &SnapshotHistory::changed);
    connect(&manager, &BuildManager::snapshotWorkChanged, this, &SnapshotHistory::changed);
}

bool BuildSnapshotHistory::kept() const
{
    // A missing snapshot store counts as not kept.
    return m_snapshots && m_snapshots->git().has_value();
}

bool BuildSnapshotHistory::canClear() const
{
    return m_manager.canClearSnapshots();
}

void BuildSnapshotHistory::clear()
{
    m_manager.clearSnapshots();
}

} // namespace qh
