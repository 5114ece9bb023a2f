#pragma once

#include "Support/CancellationToken.h"

#include <QHash>
#include <QList>
#include <QUuid>

#include <optional>

namespace qh {

// The running model tasks of a session by task id, and which task fills which pending
// slot. A task id may be registered again while an earlier task under it still runs (a
// card takes its slot's id, and its door request runs under the card's id), so every
// registration gets a handle of its own, and finishing one removes only that one.
class DealingTasks {
public:
    struct Handle {
        QUuid taskID;
        quint64 serial = 0;
        CancellationToken token;
    };

    // Registers a task under `taskID` (replacing an earlier one there, which keeps
    // running) and points each slot at it.
    Handle track(const QUuid& taskID, const QList<QUuid>& slotIDs = {});
    // Forgets a finished task: its entry, when it is still this handle's, and the slots
    // that point at it, unless a newer task holds the id.
    void finish(const Handle& handle);

    // The task filling the slot: its slotTasks entry, else the slot's own id.
    QUuid taskFor(const QUuid& slotID) const;
    // The slots pointing at the task.
    QList<QUuid> slotsOf(const QUuid& taskID) const;
    // Cancels and forgets the task registered under the id, if any.
    void cancel(const QUuid& taskID);
    void forgetSlot(const QUuid& slotID) { m_slotTasks.remove(slotID); }
    // Cancels and forgets every task and every slot.
    void cancelAll();

    bool isRunning(const QUuid& taskID) const { return m_tasks.contains(taskID); }
    qsizetype taskCount() const { return m_tasks.size(); }
    qsizetype slotCount() const { return m_slotTasks.size(); }

private:
    struct Entry {
        quint64 serial = 0;
        CancellationToken token;
    };
    QHash<QUuid, Entry> m_tasks;
    QHash<QUuid, QUuid> m_slotTasks; // slot id → task id
    quint64 m_nextSerial = 1;
};

} // namespace qh
