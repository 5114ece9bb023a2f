/*
 * Keeps the task entries and the slot-to-task map in step. track adds both. finish removes them
 * only for the handle that still owns the id. cancel stops a token but leaves the map.
 */
#include "Session/DealingTasks.h"

namespace qh {

DealingTasks::Handle DealingTasks::track(const QUuid& taskID, const QList<QUuid>& slotIDs)
{
    // Each registration takes the next serial and a new token, so a handle from an earlier task
    // under the same id no longer matches.
    const Entry entry { m_nextSerial++, CancellationToken() };
    for (const QUuid& slot : slotIDs)
        m_slotTasks.insert(slot, taskID);
    m_tasks.insert(taskID, entry);
    return Handle { taskID, entry.serial, entry.token };
}

void DealingTasks::finish(const Handle& handle)
{
    const auto found = m_tasks.constFind(handle.taskID);
    if (found != m_tasks.constEnd() && found->serial != handle.serial)
        return; // a newer task took the id; its slots are its own
    if (found != m_tasks.constEnd())
        m_tasks.erase(found);
    // Runs even when the entry is already gone, as after cancel, so the slots of a cancelled task
    // stop pointing at it once its handle finishes.
    m_slotTasks.removeIf([&](const auto& entry) { return entry.value() == handle.taskID; });
}

QUuid DealingTasks::taskFor(const QUuid& slotID) const
{
    // A slot with no entry is taken to be filled by a task under its own id.
    return m_slotTasks.value(slotID, slotID);
}

QList<QUuid> DealingTasks::slotsOf(const QUuid& taskID) const
{
    QList<QUuid> slots;
    for (auto it = m_slotTasks.constBegin(); it != m_slotTasks.constEnd(); ++it) {
        if (it.value() == taskID)
            slots.append(it.key());
    }
    return slots;
}

void DealingTasks::cancel(const QUuid& taskID)
{
    if (const auto found = m_tasks.constFind(taskID); found != m_tasks.constEnd()) {
        found->token.cancel();
        m_tasks.erase(found);
    }
}

void DealingTasks::cancelAll()
{
    for (const Entry& entry : std::as_const(m_tasks))
        entry.token.cancel();
    m_tasks.clear();
    m_slotTasks.clear();
}

} // namespace qh
