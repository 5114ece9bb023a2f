#pragma once

#include "App/SnapshotHistory.h"

#include <memory>

namespace qh {

class BuildManager;
class Snapshots;

// The snapshot history through the build manager, which refuses a clearing while a build
// is queued or running, an undo is under way or another clearing is.
class BuildSnapshotHistory final : public SnapshotHistory {
    Q_OBJECT

public:
    BuildSnapshotHistory(
        BuildManager& manager, std::shared_ptr<const Snapshots> snapshots, QObject* parent = nullptr);

    bool kept() const override;
    bool canClear() const override;
    void clear() override;

private:
    BuildManager& m_manager;
    std::shared_ptr<const Snapshots> m_snapshots;
};

} // namespace qh
