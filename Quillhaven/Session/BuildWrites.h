#pragma once

#include "Model/Project.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

namespace qh {

// What the build side writes into the open deck: a build card placed, a run's record or a
// change of it, a way kept, the workspace and the remembered way to paths, each through the deck's one
// funnel (stale marks, stamp, undo step). The session implements it and hands it only to
// the build side, which never sees the rest of the session's funnel or saving.
class BuildWrites {
public:
    // A change in the order of a change, registered as the undo step `undoName`.
    virtual void changeDeck(const QString& undoName, const std::function<void(Project&)>& edit) = 0;
    // The same order without an undo step: the records of a run, the workspace, the paths.
    virtual void changeDeckWithoutUndo(const std::function<void(Project&)>& edit) = 0;
    // The same order for a changed copy of the deck made elsewhere; without a name, no
    // undo step.
    virtual void commit(Project after, const std::optional<QString>& undoName) = 0;
    // A change that must be on disk before it can be undone: in place at once, saved in
    // the background, put back when the save fails; `done` hears whether it was saved.
    virtual void changeDeckAndSave(const std::optional<QString>& undoName,
        const std::function<void(Project&)>& edit, std::function<void(bool saved)> done)
        = 0;
    // The build manager's edit of a build card, measured again when asked; no undo step.
    // A card no longer in the deck is left alone.
    virtual void applyBuild(const QUuid& cardID, bool remeasure, const std::function<void(Card&)>& change)
        = 0;
    // The build manager brought a way's changes into the main folder `real`: recorded as
    // one undo step, saved at once; `done` hears false when it couldn't be saved.
    virtual void keptWay(const QUuid& cardID, const QString& real, const std::optional<QString>& before,
        const std::optional<QString>& after, const QList<FileChange>& changes,
        std::function<void(bool saved)> done)
        = 0;

protected:
    ~BuildWrites() = default;
};

} // namespace qh
