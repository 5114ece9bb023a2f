#pragma once

#include <QObject>

namespace qh {

// The builds' snapshot (undo) history as the Build settings see it: whether snapshots are
// kept at all, whether the history can be cleared now, and its clearing, whose outcome
// is told as a notice on the open deck. The build side answers. GUI thread only.
class SnapshotHistory : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Whether a git program is there to keep snapshots.
    virtual bool kept() const = 0;
    // No build is queued or running, and no undo or clearing is under way.
    virtual bool canClear() const = 0;
    // Deletes every stored snapshot and the decks' references to them; nothing when it
    // can't be cleared now.
    virtual void clear() = 0;

Q_SIGNALS:
    // What `canClear` answers may have changed.
    void changed();
};

} // namespace qh
